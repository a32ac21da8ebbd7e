// SPDX-License-Identifier: GPL-2.0-or-later
// Text from libopenmpt (UTF-8) on the text page, in code page 437.
#pragma once

#include <cstdint>
#include <string>

namespace dmp {

// UTF-8 to code page 437: what the code page has keeps its glyph, anything
// else (and every control character) becomes '?'.
std::string PageText(const std::string& utf8);
// `width` cells from `col`: code page 437 bytes as they are (a control byte
// as '?'), then blanks.
void Glyphs(uint16_t* cells, int col, int row, const std::string& cp437, uint8_t attr, int width);

}  // namespace dmp
