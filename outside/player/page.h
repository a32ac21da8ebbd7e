// SPDX-License-Identifier: GPL-2.0-or-later
// Drawing on the 80 x 25 text page: cells, text, rules, and the colours the
// player's screen and its views share.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc.h"

namespace dmp {

constexpr uint8_t kWindow = 0x1F;
constexpr uint8_t kBar = 0x70;
constexpr uint8_t kBarDim = 0x78;
constexpr uint8_t kHighlight = 0x30;
constexpr uint8_t kLabel = 0x1B;
constexpr uint8_t kMutedMark = 0x1C;

// Off-page cells are left alone. Inline: a frame puts every cell.
inline void Put(uint16_t* cells, int col, int row, uint8_t ch, uint8_t attr) {
  if (col < 0 || col >= pc::kColumns || row < 0 || row >= pc::kRows) return;
  cells[row * pc::kColumns + col] = static_cast<uint16_t>(attr << 8 | ch);
}
// `width` cells from `col`: the text, then blanks. Host text can hold
// anything; the page gets printable ASCII only.
void Text(uint16_t* cells, int col, int row, const std::string& s, uint8_t attr, int width);
void Fill(uint16_t* cells, int row, uint8_t attr);
// A single rule across the window, inside its frame.
void Rule(uint16_t* cells, int row);
// Minutes and seconds, "m:ss".
std::string Clock(double seconds);

}  // namespace dmp
