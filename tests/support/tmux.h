// SPDX-License-Identifier: GPL-2.0-or-later
// A real terminal for end-to-end tests: a private tmux server with one
// 80 x 25 window running a command, keys sent as a user types them, and the
// screen read back as text.
#pragma once

#include <string>
#include <vector>

namespace vt {

class Tmux {
 public:
  // Runs `command` (argv) in `cwd` with `env` added, in an 80 x 25 window.
  Tmux(const std::vector<std::string>& command, const std::string& cwd,
       const std::vector<std::string>& env = {}, int width = 80, int height = 25);
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  static bool Available();

  // Keys in tmux's send-keys names ("Escape", "M-f", "Down", "Space"), or
  // literal text with `literal`.
  void Send(const std::string& keys, bool literal = false);
  // The screen as UTF-8 text, one line per row.
  std::vector<std::string> Screen();
  // The same with tmux's SGR sequences for the colours of each cell run.
  std::vector<std::string> ScreenWithColours();
  // Waits until `text` shows anywhere on the screen; false after `ms`.
  bool WaitFor(const std::string& text, int ms = 20000);
  // Waits until the command has ended; its exit status, or -1 after `ms`.
  int WaitExit(int ms = 20000);
  // The terminal goes away, as when the user closes its window: what runs
  // in it gets a hang-up.
  void Close();
  // The pid of the command in the window.
  int Pid();
  // Whether the terminal shows its cursor.
  bool CursorVisible();
  // The row of the cursor, from 0; -1 when tmux does not say.
  int CursorRow();
  std::string Dump();

 private:
  std::string Run(const std::vector<std::string>& args);
  std::string dir_;     // the server's own scratch directory, removed at the end
  std::string socket_;
};

}  // namespace vt
