// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal backend on a given pair of descriptors, with the shown state
// it keeps up to date; make_terminal() gives it stdin, stdout and the session.
#pragma once

#include "platform/backend.h"
#include "platform/session.h"

namespace terminal {

struct Host {
  int in_fd;
  int out_fd;
  session::Hardware& (*hardware)();  // page mode and what the terminal shows
  bool (*ends_session)();            // this process is the session's first
};

// One at a time per process: the signal handlers are the process's.
backend::Backend* make_backend(const Host& host);

}  // namespace terminal
