// SPDX-License-Identifier: GPL-2.0-or-later
// A DOS that records what the launcher asks of it, linked in place of the
// platform, so that the launcher's own logic can be checked call by call.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace fake {

struct Exec {
  std::string path;
  int count;         // the tail's count byte
  std::string tail;  // the counted characters
  uint8_t after;     // the byte behind them (DOS wants a CR)
  std::array<uint8_t, 37> fcb1, fcb2;
  const char* environment;
  std::string dir;  // current when it started, "C:\VORK"
};

struct File {
  std::string name;  // 8.3, upper case; with "X:\DIR\" in front when not in `files_dir`
  uint8_t attr;
};

// What exec answers and which status the "program" leaves.
struct Outcome {
  dos::Error error;
  uint16_t status;
};

struct Dos {
  std::string environment;  // strings with their NULs; the final empty one is added
  std::function<Outcome(const Exec&)> on_exec;
  std::vector<File> files;  // the current directory
  std::vector<Exec> execs;
  std::vector<std::string> events;  // "exec PATH", "remove NAME", in order
  bool break_check = true;
  uint16_t resized_to = 0;
  void* dta = nullptr;
  uint16_t pending_status = 0;
  std::string program_path = "C:\\VORK\\VORK.EXE";
  uint8_t current_drive = 2;
  std::string current_dir = "VORK";  // of the current drive
  std::string files_dir = "C:\\VORK\\";  // where a file without a directory lies
  std::vector<std::string> unreachable;  // "X:\\DIR": directories that cannot be made current
};

Dos& state();
void reset();  // a fresh DOS and fresh launcher globals

struct Ended {
  int code;
};

}  // namespace fake
