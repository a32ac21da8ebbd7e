#include "platform/backend.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace backend {

// VORK_DISPLAY=headless for tests and benchmarks; otherwise the terminal.
Backend& get() {
  static Backend* instance = [] {
    const char* kind = std::getenv("VORK_DISPLAY");
    if (kind && std::strcmp(kind, "headless") == 0) return make_headless();
    return make_terminal();
  }();
  return *instance;
}

}  // namespace backend
