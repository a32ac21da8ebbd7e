// SPDX-License-Identifier: GPL-2.0-or-later
// Key scripts for headless runs, e.g. `Down Down Space "MODS" Enter tick:10 Esc`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace headless {

struct Item {
  enum Kind { kKey, kBreak, kTick, kWait } kind;
  uint16_t key = 0;  // scan << 8 | character
  int64_t ms = 0;
  bool ahead = false;  // typed ahead: already in the buffer when polled
};

bool parse_script(const std::string& text, std::vector<Item>& out, std::string& error);
// "YYYY-MM-DD HH:MM:SS" as seconds of the epoch (read as UTC); a default
// date when absent or malformed.
int64_t parse_clock(const char* text);

}  // namespace headless
