// SPDX-License-Identifier: GPL-2.0-or-later
// Whether a terminal type can show the text page, from the terminfo
// database itself: small enough for a program that links no terminal code.
#pragma once

#include <string>
#include <vector>

namespace terminfo {

enum class Fit {
  kNoEntry,   // the database has no entry of that name (or TERM is unset)
  kNoCursor,  // an entry without cursor addressing (dumb)
  kUsable,
};

// What terminfo says of `term` (TERM's value; null or empty for none).
Fit fit(const char* term);
inline bool can_address_cursor(const char* term) { return fit(term) == Fit::kUsable; }

// Entries this machine has that would serve instead of `term`: the names it
// is made from (xterm for xterm-kitty) with 256 colours and without, then
// the common ones; at most `most`, best first.
std::vector<std::string> serving_entries(const char* term, size_t most);

}  // namespace terminfo
