// SPDX-License-Identifier: GPL-2.0-or-later
// What the command tail asks the player to do.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dmp {

struct Settings {
  std::vector<std::string> lists;  // the NAME of each @NAME
  std::vector<std::string> paths;  // modules named directly
  int rate = 44100;
  bool quality = false;      // -Q: the 8-tap interpolation instead of linear
  int volume = 100;          // -A, percent of normal
  bool no_loop = false;      // -L
  bool random = false;       // -O
  bool mono = false;         // -M
  bool eight_bit = false;    // -8
  int separation = 100;      // -N, percent
  int buffer_ms = 250;       // -T
  int rows = 25;             // -Z
  bool no_screen = false;    // -X
  bool no_ext_tempos = false;  // -E
  uint32_t seed = 0;         // for -O; 0 takes one from the clock
};

// A number as the menus accept it: leading blanks, an optional sign, then
// decimal digits or "$" and hexadecimal ones. Saturates far beyond any
// range; false when the text is no number.
bool ParseValue(std::string_view text, long& value);

// Reads the tail (without count byte and CR). Each switch that is unknown
// or whose value does not fit adds one message and changes nothing.
void ParseCommandTail(std::string_view tail, Settings& settings, std::vector<std::string>& messages);

// The same from a host shell's arguments: each is one word as the shell
// gave it (a file name may hold blanks), and after "--" every word names a
// file, even one that begins with "-" or "@".
void ParseArguments(const std::vector<std::string>& args, Settings& settings,
                    std::vector<std::string>& messages);

}  // namespace dmp
