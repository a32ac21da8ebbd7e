// SPDX-License-Identifier: GPL-2.0-or-later
// The user's terminal, given back by whichever process of the session ends
// last: the launcher itself shows nothing, but it outlives every program
// that does.
#include <unistd.h>

#include <cerrno>

#include "platform/session.h"

namespace session {

void give_back_terminal() {
  State* state = existing();
  if (!state) return;
  int saved_errno = errno;
  Hardware& hw = state->hw;
  if (hw.terminal_taken) {
    hw.terminal_taken = false;
    if (hw.user_modes_saved) tcsetattr(STDIN_FILENO, TCSADRAIN, &hw.user_modes);
    const char* p = hw.give_back;
    size_t left = hw.give_back_length < sizeof hw.give_back ? hw.give_back_length : 0;
    while (left > 0) {
      ssize_t n = write(STDOUT_FILENO, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
  errno = saved_errno;
}

}  // namespace session
