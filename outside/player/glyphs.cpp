// SPDX-License-Identifier: GPL-2.0-or-later
#include "glyphs.h"

#include "page.h"
#include "platform/cp437.h"

namespace dmp {

std::string PageText(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    int extra = b < 0x80             ? 0
                : (b & 0xE0) == 0xC0 ? 1
                : (b & 0xF0) == 0xE0 ? 2
                : (b & 0xF8) == 0xF0 ? 3
                                     : -1;
    char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    size_t used = 1;
    bool ok = extra >= 0 && i + static_cast<size_t>(extra) < utf8.size();
    for (int k = 1; ok && k <= extra; ++k) {
      auto next = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80)
        ok = false;
      else
        cp = cp << 6 | (next & 0x3F), ++used;
    }
    if (b == '\n' || b == '\r') {
      out += static_cast<char>(b);  // line ends stay for the message's lines
    } else {
      int code = ok ? pc::cp437_from_unicode(cp) : -1;
      out += code > 0 ? static_cast<char>(code) : '?';
    }
    i += used;
  }
  return out;
}

void Glyphs(uint16_t* cells, int col, int row, const std::string& cp437, uint8_t attr, int width) {
  for (int i = 0; i < width; ++i) {
    auto c = i < static_cast<int>(cp437.size())
                 ? static_cast<unsigned char>(cp437[static_cast<size_t>(i)])
                 : ' ';
    Put(cells, col + i, row, c < 32 || c == 127 ? '?' : c, attr);
  }
}

}  // namespace dmp
