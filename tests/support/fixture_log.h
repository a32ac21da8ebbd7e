// SPDX-License-Identifier: GPL-2.0-or-later
// Reading the log of the fixture program that stands in for the menu
// program, the player and the interpreter: one line per run,
//   NAME count=[N] tail=[...] fcb1=[...] fcb2=[...] dir=[...] args=[...] ...
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace vt {

// The value of `key=[...]` in one log line, "?" when it has none.
inline std::string Field(const std::string& line, const std::string& key) {
  size_t start = line.find(" " + key + "=[");
  if (start == std::string::npos) return "?";
  start += key.size() + 3;
  size_t end = line.find("] ", start);
  if (end == std::string::npos) end = line.rfind(']');
  return line.substr(start, end - start);
}

// The fixture program in the build.
inline std::string FixtureProgram() {
  return std::string(VORK_BINARY_DIR) + "/tests/launcher/cycle/launcher_fixture";
}

// A whole file ("" when it cannot be read): the log, a saved VORK.CFG.
inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace vt
