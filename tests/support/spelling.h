// SPDX-License-Identifier: GPL-2.0-or-later
// Names written in a test as readable UTF-8, turned into the bytes another
// character set has for them: Latin-1, or code page 437 for the few letters
// the name tests use. Independent of the platform's own tables on purpose.
#pragma once

#include <cstdint>
#include <string>

namespace vt {

// Each character of a UTF-8 text of code points below 0x800.
template <typename Byte>
std::string Respelled(const std::string& utf8, Byte byte) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); i++) {
    auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80 || i + 1 == utf8.size()) {
      out += static_cast<char>(b);
      continue;
    }
    char32_t cp = static_cast<char32_t>((b & 0x1F) << 6 | (utf8[++i] & 0x3F));
    out += static_cast<char>(byte(cp));
  }
  return out;
}

inline std::string Latin1(const std::string& utf8) {
  return Respelled(utf8, [](char32_t cp) { return static_cast<uint8_t>(cp); });
}

inline std::string Cp437(const std::string& utf8) {
  return Respelled(utf8, [](char32_t cp) -> uint8_t {
    switch (cp) {
      case U'Ä': return 0x8E;
      case U'Å': return 0x8F;
      case U'É': return 0x90;
      case U'Æ': return 0x92;
      case U'Ñ': return 0xA5;
      case U'Ö': return 0x99;
      case U'Ü': return 0x9A;
      default: return '?';
    }
  });
}

}  // namespace vt
