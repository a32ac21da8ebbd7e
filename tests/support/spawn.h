// SPDX-License-Identifier: GPL-2.0-or-later
// Running a program from a test or benchmark and waiting for it, with
// nothing of it on the test's own terminal.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vt {

struct SpawnOptions {
  std::string cwd;                              // empty: this process's
  std::optional<std::vector<std::string>> env;  // the whole environment; none: this process's
  bool capture = false;  // standard output and error into Spawned::output, else thrown away
};

struct Spawned {
  int code = -1;       // exit status, 128 + the signal that ended it, -1 if it never started
  std::string output;  // with capture: standard output and standard error, in order
};

// Runs args (args[0] looked up on PATH unless it names a path) with standard
// input empty, and waits for it.
Spawned RunAndWait(std::vector<std::string> args, const SpawnOptions& options = {});

}  // namespace vt
