// SPDX-License-Identifier: GPL-2.0-or-later
#include "page.h"

#include <cstdio>

namespace dmp {

void Text(uint16_t* cells, int col, int row, const std::string& s, uint8_t attr, int width) {
  for (int i = 0; i < width; ++i) {
    unsigned char c = i < static_cast<int>(s.size()) ? static_cast<unsigned char>(s[static_cast<size_t>(i)]) : ' ';
    // This works byte by byte, so a two-byte UTF-8 character shows as two '?'.
    if (c < 32 || c > 126) c = '?';
    Put(cells, col + i, row, c, attr);
  }
}

void Fill(uint16_t* cells, int row, uint8_t attr) {
  for (int c = 0; c < pc::kColumns; ++c) Put(cells, c, row, ' ', attr);
}

void Rule(uint16_t* cells, int row) {
  // 0xC4 goes straight to Put, since Text would turn it into '?'.
  for (int c = 1; c < pc::kColumns - 1; ++c) Put(cells, c, row, 0xC4, kWindow);
}

std::string Clock(double s) {
  if (s < 0) s = 0;
  // The fraction is cut, not rounded, and minutes never roll into hours: 3661.9 gives "61:01".
  long t = static_cast<long>(s);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld", t / 60, t % 60);
  return buf;
}

}  // namespace dmp
