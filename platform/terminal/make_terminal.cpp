// SPDX-License-Identifier: GPL-2.0-or-later
#include <unistd.h>

#include "platform/terminal/terminal.h"

namespace backend {

Backend* make_terminal() {
  terminal::Host host{STDIN_FILENO, STDOUT_FILENO,
                      []() -> session::Hardware& { return session::get().hw; }, session::is_first};
  return terminal::make_backend(host);
}

}  // namespace backend

// Linked in by name (see platform/CMakeLists.txt): makes the terminal the
// display of every program that links the terminal library.
extern "C" const bool vork_terminal_display = (backend::display_factory = backend::make_terminal, true);
