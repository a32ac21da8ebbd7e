#include "launcher/launcher.h"
#include "platform/rtl.h"

int main(int argc, char** argv) {
  rtl::start(argc, argv);
  LauncherMain();
}

// The launcher stays resident, so it does without the C++ run-time's
// demangling message on an unexpected end (the biggest piece of library
// code it would otherwise carry); such an end is a crash like any other.
namespace __gnu_cxx {
void __verbose_terminate_handler() { __builtin_trap(); }
}  // namespace __gnu_cxx
