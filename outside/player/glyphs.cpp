// SPDX-License-Identifier: GPL-2.0-or-later
#include "glyphs.h"

#include "page.h"
#include "platform/host_charset.h"

namespace dmp {

// Each decoded character gives exactly one byte, however many bytes of UTF-8 it took, so the
// result's length counts cells and suits the width that Glyphs fills.
std::string PageText(const std::string& utf8) {
  std::string out;
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  for (size_t i = 0; i < utf8.size();) {
    int code;
    size_t used = pc::next_host_char(pc::HostCharset::Utf8(), bytes + i, utf8.size() - i, code);
    if (bytes[i] == '\n' || bytes[i] == '\r')
      out += static_cast<char>(bytes[i]);  // line ends stay for the message's lines
    else
      out += code > 0 ? static_cast<char>(code) : '?';
    i += used;
  }
  return out;
}

void Glyphs(uint16_t* cells, int col, int row, const std::string& cp437, uint8_t attr, int width) {
  for (int i = 0; i < width; ++i) {
    // Read as unsigned, since where char is signed a byte such as 0x84 would be negative, pass the
    // test for control bytes below and show as '?'.
    auto c = i < static_cast<int>(cp437.size())
                 ? static_cast<unsigned char>(cp437[static_cast<size_t>(i)])
                 : ' ';
    Put(cells, col + i, row, c < 32 || c == 127 ? '?' : c, attr);
  }
}

}  // namespace dmp
