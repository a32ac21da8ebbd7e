// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/cp437.h"

#include <algorithm>
#include <array>

namespace pc {

namespace {

// Codes 0-31 and 127 are the PC's graphic characters, not controls.
constexpr char32_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Indexed by code - 128: 0xDB is entry 91, U+2588. No code point appears twice here or in kLow, so
// the reverse lookup has one answer for each glyph.
constexpr char32_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Nearest ASCII, for terminals that cannot show the glyphs.
constexpr char kLowAscii[33] = " oov*****o#mfdd*><|!PS_|^v><L-^v";
// Indexed by code - 128, sixteen codes to a line, with one more element for the literal's closing
// zero. Code 0xB3 is the fourth character of the fourth line, '|'.
constexpr char kHighAscii[129] =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--//!<>"
    ":%#|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#_||-"
    "aBGpSsutFOOd8oen"
    "=+><()/~o..vn2# ";

// The code must be 0 to 255, as it indexes the tables unchecked. 127 is tested before the ASCII
// range, which would otherwise return the DEL control character.
constexpr char32_t unicode_of(int code) {
  if (code < 32) return kLow[code];
  if (code == 127) return 0x2302;
  if (code < 128) return static_cast<char32_t>(code);
  return kHigh[code - 128];
}

struct Utf8 {
  char bytes[4];
  uint8_t length;
};

// Handles one to three bytes, so cp must not exceed 0xFFFF, which holds for both tables. U+2588
// becomes E2 96 88: the top 4 bits, then 6, then 6.
constexpr Utf8 encode(char32_t cp) {
  Utf8 u{};
  if (cp < 0x80) {
    u.bytes[0] = static_cast<char>(cp);
    u.length = 1;
  } else if (cp < 0x800) {
    u.bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
    u.bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
    u.length = 2;
  } else {
    u.bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
    u.bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    u.bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
    u.length = 3;
  }
  return u;
}

// Computed at compile time and kept for the whole run, so the views cp437_utf8 hands out stay
// valid.
constexpr std::array<Utf8, 256> kUtf8 = [] {
  std::array<Utf8, 256> table{};
  for (int code = 0; code < 256; ++code) table[code] = encode(unicode_of(code));
  return table;
}();

}  // namespace

char32_t cp437_to_unicode(uint8_t code) {
  return unicode_of(code);
}

std::string_view cp437_utf8(uint8_t code) {
  return std::string_view(kUtf8[code].bytes, kUtf8[code].length);
}

char cp437_ascii(uint8_t code) {
  if (code < 32) return kLowAscii[code];
  if (code == 127) return '^';
  if (code < 128) return static_cast<char>(code);
  return kHighAscii[code - 128];
}

int cp437_from_unicode(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<int>(cp);
  // What is left below 0x80 is control codes and DEL. They are refused here even though codes 1 to
  // 31 and 127 have glyphs, because those glyphs have code points of their own.
  if (cp < 0x80) return -1;
  // Every code but printable ASCII and 0, by code point: the names of a
  // large directory ask this for each of their letters.
  struct Entry {
    char32_t cp;
    uint8_t code;
  };
  static const auto table = [] {
    // Codes 1 to 31 give 31 entries and 127 to 255 give 129, together the 160 slots. The loop's
    // filter and this size must change together. Code 0 is left out because its blank is already
    // the space, 0x20.
    std::array<Entry, 255 - 95> t{};
    size_t n = 0;
    for (int code = 1; code < 256; ++code)
      if (code < 0x20 || code >= 0x7F) t[n++] = {unicode_of(code), static_cast<uint8_t>(code)};
    std::sort(t.begin(), t.end(), [](const Entry& a, const Entry& b) { return a.cp < b.cp; });
    return t;
  }();
  // The search stops at the first entry not below cp, which may be a different character, so
  // equality is checked after it. U+2588 finds 0xDB, while U+20AC stops at a larger code point and
  // gives -1.
  auto it = std::lower_bound(table.begin(), table.end(), cp,
                             [](const Entry& e, char32_t v) { return e.cp < v; });
  return it != table.end() && it->cp == cp ? it->code : -1;
}

}  // namespace pc
