// SPDX-License-Identifier: GPL-2.0-or-later
// Code page 437 as the terminal shows it: every code as one Unicode glyph
// (UTF-8), or the nearest ASCII character where the locale is not UTF-8.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc {

// The Unicode code point shown for a code; code 0 is a blank.
char32_t cp437_to_unicode(uint8_t code);
// The glyph of a code as UTF-8 bytes (one to three), never a control byte.
std::string_view cp437_utf8(uint8_t code);
// The printable ASCII character nearest to a code's glyph.
char cp437_ascii(uint8_t code);
// The code whose glyph is the code point, or -1 when code page 437 has none.
// Printable ASCII maps to itself; the control range never comes back.
int cp437_from_unicode(char32_t cp);

}  // namespace pc
