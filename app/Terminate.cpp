// What the program does when the C++ runtime must end it (an exception nothing catches).
#include <cstdlib>

// The runtime's default names the exception on standard error through its demangler, which with
// the printf engine it needs is about a tenth of the program; a windowed program has no standard
// error to show it on. Defining the handler here keeps the runtime's out of the link.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
