// formconv: converts a form between its binary stream and its text form.

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "classlib/exception.h"
#include "classlib/formstream/form_stream.h"
#include "classlib/formstream/form_text.h"
#include "classlib/message.h"

namespace {

namespace fs = std::filesystem;
namespace formstream = classlib::formstream;

constexpr std::string_view kUsage =
    "Usage: formconv IN OUT\n"
    "       formconv --help\n"
    "       formconv --version\n"
    "\n"
    "Converts a form between its binary stream and its text form. An IN that\n"
    "starts with \"TPF0\" is a binary stream and becomes text; anything else is\n"
    "read as text and becomes a binary stream.\n"
    "\n"
    "In the text, strings are quoted text and #N codes ('Kalkula'#269'ka'). A quoted\n"
    "character is the 8-bit character of its byte; #N is a UTF-16 code up to 65535,\n"
    "and a character above that is its surrogate pair (#55357#56832).\n"
    "A string whose codes are all 255 or below becomes a string (a long string past\n"
    "255 characters); any code above 255 makes it a wide string.\n"
    "\n"
    "Binary to text to binary gives the same bytes when every integer has the\n"
    "smallest width that holds it and every string the kind just named. Other kinds\n"
    "look alike in the text, so they come back as another kind:\n"
    "  - a UTF-8 string, as the characters it encodes: a wide string, or a string\n"
    "    or long string when all of them are 255 or below;\n"
    "  - a wide string whose codes are all 255 or below: a string or long string;\n"
    "  - a long string of up to 255 characters: a string;\n"
    "  - an integer wider than it needs: the smallest width that holds it.\n"
    "A wide string holding half a surrogate pair, or a UTF-8 string that is no\n"
    "valid UTF-8, has no text form and is an error.\n"
    "\n"
    "On an error formconv prints IN:LINE:COL: message (text) or\n"
    "IN: offset N: message (binary) to standard error, exits with status 1 and\n"
    "leaves no OUT behind (an OUT from an earlier run is removed too, so that no\n"
    "stale form survives a failed build). Wrong arguments exit with status 2.\n";

// A failure already worded as formconv reports it.
class ConvertError : public classlib::Exception {
 public:
  using Exception::Exception;
};

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // Saved at once, because building the message can change errno.
    const int code = errno;
    throw ConvertError(
        classlib::Cat(path.string(), ": cannot read: ", std::generic_category().message(code)));
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The input's content picks the direction, whatever the files are called. Classlib failures come
// out as ConvertError with IN in front, followed by a byte offset for a binary stream, a line and
// column for text, or just the message for other errors.
std::vector<std::uint8_t> Convert(const fs::path& in_path, std::span<const std::uint8_t> input) {
  const std::string in_name = in_path.string();
  try {
    if (formstream::IsFormStream(input)) {
      const std::string text = formstream::PrintText(formstream::ReadStream(input));
      return {text.begin(), text.end()};
    }
    const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    return formstream::WriteStream(formstream::ParseText(text));
  } catch (const formstream::FormStreamError& error) {
    throw ConvertError(classlib::Cat(in_name, ": offset ", error.Offset(), ": ", error.Detail()));
  } catch (const formstream::FormTextError& error) {
    throw ConvertError(
        classlib::Cat(in_name, ":", error.Line(), ":", error.Column(), ": ", error.Detail()));
  } catch (const classlib::Exception& error) {
    throw ConvertError(classlib::Cat(in_name, ": ", error.Message()));
  }
}

// Writes next to OUT and renames, so OUT is either whole or absent.
void WriteAtomically(const fs::path& out_path, std::span<const std::uint8_t> bytes) {
  std::random_device random;
  fs::path temp = out_path;
  // Appends to the file name, so form.bin becomes form.bin.formconv-42 for the number 42. Standing
  // in OUT's own directory keeps the rename within one volume, and the random number makes it
  // unlikely that two runs share a file.
  temp += ".formconv-" + std::to_string(random());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closed before the check, since buffered bytes may fail to be written only now. A file that
    // could not be opened is caught there too, because the stream stays in its failed state.
    out.close();
    if (!out) {
      // Read before the removal can change errno.
      const std::string reason = std::generic_category().message(errno);
      std::error_code ignored;
      fs::remove(temp, ignored);
      throw ConvertError(classlib::Cat(out_path.string(), ": cannot write: ", reason));
    }
  }
  std::error_code error;
  // Replaces an OUT that is already there. Failure comes back in the error code instead of as an
  // exception, so the temporary file can be removed before it is reported.
  fs::rename(temp, out_path, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw ConvertError(classlib::Cat(out_path.string(), ": cannot write: ", error.message()));
  }
}

int Run(const fs::path& in_path, const fs::path& out_path) {
  try {
    // Reading and converting finish before WriteAtomically runs, so bad input never creates a
    // temporary file.
    WriteAtomically(out_path, Convert(in_path, ReadFile(in_path)));
    return 0;
  } catch (const classlib::Exception& error) {
    std::cerr << error.Message() << '\n';
  } catch (const std::exception& error) {
    std::cerr << in_path.string() << ": " << error.what() << '\n';
  }
  // Reached after either handler. A removal that fails is ignored, and the status stays 1.
  std::error_code ignored;
  fs::remove(out_path, ignored);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "formconv " << KEEPER_VERSION << '\n';
    return 0;
  }
  // An option counts only when it stands alone: --help followed by a second argument is taken as
  // IN.
  if (args.size() != 2) {
    std::cerr << kUsage;
    // Unlike a failure in Run, this touches no file.
    return 2;
  }
  return Run(fs::path(args[0]), fs::path(args[1]));
}
