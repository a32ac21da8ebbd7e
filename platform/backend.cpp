#include "platform/backend.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace backend {

Backend* (*display_factory)() = nullptr;
Backend* (*headless_factory)() = nullptr;

// VORK_DISPLAY=headless for tests and benchmarks; otherwise the terminal.
Backend& get() {
  static Backend* instance = [] {
    const char* kind = std::getenv("VORK_DISPLAY");
    if (kind && std::strcmp(kind, "headless") == 0 && headless_factory) return headless_factory();
    return display_factory ? display_factory() : make_no_display();
  }();
  return *instance;
}

}  // namespace backend
