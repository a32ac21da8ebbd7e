// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/backend.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <cstring>

namespace backend {

// Chooses the process's one backend from the factories registered here, which must be set before
// the first get(), and ends the process when its terminal has gone.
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

void end_if_hung_up(int fd) {
  termios modes;
  if (tcgetattr(fd, &modes) == 0 || errno != EIO) return;
  raise(SIGHUP);
  // Reached when SIGHUP is ignored or its handler returns; 128 + 1 gives status 129.
  _exit(128 + SIGHUP);
}

}  // namespace backend
