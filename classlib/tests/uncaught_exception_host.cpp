// A program whose exception nothing catches: an int, far from the Exception family. Built
// with and without the class layer's terminate handler.
int main() {  // NOLINT(bugprone-exception-escape): what the program is for
  throw 3;
}
