// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/support/tmux.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "tests/support/temp.h"

namespace vt {
namespace {

// Drives a private tmux server by running the tmux command once per request and reading what it
// prints. Run builds one shell line around the server's socket, and the methods that ask for the
// screen or the state pick their answer out of its reply. The constructor makes the scratch
// directory before it starts the session there; the destructor stops the server and then removes
// the directory. The waiting methods poll, asking again after a pause of 30 ms until their time is
// up.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    // A single quote cannot stand inside single quotes, so the quotes are closed, an escaped one
    // is added and they are opened again: a'b becomes 'a'\''b'.
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

}  // namespace

bool Tmux::Available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

std::string Tmux::Run(const std::vector<std::string>& args) {
  std::string cmd = "tmux -S " + Quote(socket_) + " -f /dev/null";
  for (const auto& a : args) cmd += " " + Quote(a);
  // Error text joins the reply and the exit status is dropped, so a failed request shows only as
  // an unexpected answer.
  cmd += " 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

Tmux::Tmux(const std::vector<std::string>& command, const std::string& cwd,
           const std::vector<std::string>& env, int width, int height) {
  // The socket in a directory of the test's own, not tmux's shared
  // per-user one, so that nothing of the server outlives the test.
  dir_ = MakeTempDir("vt");
  socket_ = dir_ + "/socket";
  // With exec, the shell and then env give way to the command, so the pane's pid and exit status
  // are the command's own.
  std::string shell = "cd " + Quote(cwd) + " && exec env TERM=xterm-256color LANG=C.UTF-8";
  for (const auto& e : env) shell += " " + Quote(e);
  for (const auto& c : command) shell += " " + Quote(c);
  Run({"new-session", "-d", "-x", std::to_string(width), "-y", std::to_string(height), "sh", "-c",
       shell});
  // Keeps the pane after its command ends, so that WaitExit can still ask for the status.
  Run({"set-option", "-g", "remain-on-exit", "on"});
  Run({"set-option", "-g", "escape-time", "0"});
}

Tmux::~Tmux() {
  Run({"kill-server"});
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void Tmux::Close() {
  Run({"kill-server"});
}

void Tmux::Send(const std::string& keys, bool literal) {
  if (literal) Run({"send-keys", "-l", keys});
  else Run({"send-keys", keys});
}

std::vector<std::string> Tmux::Screen() {
  std::vector<std::string> lines;
  std::istringstream in(Run({"capture-pane", "-p"}));
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::vector<std::string> Tmux::ScreenWithColours() {
  std::vector<std::string> lines;
  std::istringstream in(Run({"capture-pane", "-p", "-e"}));
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string Tmux::Dump() {
  std::string s;
  for (const auto& l : Screen()) s += l + "\n";
  return s;
}

bool Tmux::WaitFor(const std::string& text, int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    // Dump ends each row with a newline, so text that wraps over two rows is not found.
    if (Dump().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return false;
}

int Tmux::WaitExit(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    std::string dead = Run({"display-message", "-p", "#{pane_dead} #{pane_dead_status}"});
    // A command that exited with 3 gives "1 3": the status starts at offset 2.
    if (dead.rfind("1 ", 0) == 0) return std::atoi(dead.c_str() + 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return -1;
}

int Tmux::Pid() { return std::atoi(Run({"display-message", "-p", "#{pane_pid}"}).c_str()); }

int Tmux::CursorRow() {
  std::string row = Run({"display-message", "-p", "#{cursor_y}"});
  return row.empty() ? -1 : std::atoi(row.c_str());
}

}  // namespace vt

namespace vt {

bool Tmux::CursorVisible() {
  return Run({"display-message", "-p", "#{cursor_flag}"}).rfind("1", 0) == 0;
}

}  // namespace vt
