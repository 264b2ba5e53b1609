// What ends a program when an exception escapes everything (outside the Exception family,
// which the entry and the window procedures catch). The run time's own handler, which
// std::terminate calls unless the program sets another, writes the exception's type to
// the standard error stream and demangles the name to do it; a GUI program has no such
// stream, and the demangler with the formatted output it prints through is a quarter of
// the program. A program linked with this file takes this handler in its place, under
// the run time's name for it, so that nothing else refers to the run time's: it ends the
// process as the run time's does once it has written, through abort (exit status 3).
#include <cstdlib>
#include <exception>

// NOLINTNEXTLINE(bugprone-reserved-identifier): the run time's own name, declared in <exception>
void __gnu_cxx::__verbose_terminate_handler() { std::abort(); }
