// SPDX-License-Identifier: GPL-2.0-or-later
// Running the real programs headless with a key script, and reading back
// every page they showed, their console text and their exit code.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vt {

struct Frame {
  char reason = 0;  // 'K' key wait, 'T' clock tick, 'D' delay, 'P' key poll, 'X' exit, 'E' EXEC
  int pid = 0;
  int64_t ms = 0;  // virtual milliseconds
  uint8_t cursor_col = 0, cursor_row = 0;
  bool cursor_visible = false;
  std::array<uint16_t, 2000> cells{};

  uint8_t ch(int col, int row) const { return cells[row * 80 + col] & 0xFF; }
  uint8_t attr(int col, int row) const { return cells[row * 80 + col] >> 8; }
  uint16_t cell(int col, int row) const { return cells[row * 80 + col]; }
  std::string text(int col, int row, int len) const;
};

struct Result {
  int exit_code = -1;
  bool script_ended = false;
  bool tick_vector_restored = false;
  std::vector<Frame> frames;
  std::string line_output;
  std::string stderr_text;
  const Frame& last() const;
};

struct Options {
  std::string program = "vorkui.exe";
  std::vector<std::string> args = {"\x01"};  // "\x01": the start token for vorkui.exe
  std::string keys;
  std::string drives;
  std::string cwd;
  std::string clock = "1995-09-23 13:00:00";
  // VORK_FAULTS=kind:part,... injects file errors into every host file whose
  // path holds `part`: read, write (a write fault), full (a full disk),
  // chmod (modes and owners cannot be set, as on FAT).
  std::vector<std::pair<std::string, std::string>> env;
  int uid = -1;  // run as this user (see users.h); -1: as oneself
};

Result RunHeadless(const Options& options);

// A host directory tree for one test, removed at its end: in $TMPDIR (or
// /tmp), or in `base` when given.
class TempTree {
 public:
  explicit TempTree(const std::string& base = "");
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;
  const std::string& path() const { return path_; }
  void file(const std::string& rel, const std::string& bytes = "") const;
  void dir(const std::string& rel) const;
  std::string read(const std::string& rel) const;
  bool exists(const std::string& rel) const;

 private:
  std::string path_;
};

std::string DosProgram(const std::string& name);  // host path of a program in the build
// The build's programs directory where uid can run the programs from it;
// otherwise (the build under a directory of root's alone) `at`, made here
// (root's, 0755) with links to them. Only root makes links.
std::string ProgramsReachableBy(uid_t uid, const std::string& at);

}  // namespace vt
