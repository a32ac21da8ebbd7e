// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <set>
#include <string>

namespace {

using pc::cp437_ascii;
using pc::cp437_from_unicode;
using pc::cp437_to_unicode;
using pc::cp437_utf8;

// Decodes one UTF-8 character; -1 if the bytes are not exactly one.
long decode_one(std::string_view s) {
  // Plain char may be signed, so bytes from 0x80 up would compare as negative without the cast.
  auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  if (s.size() == 1 && b(0) < 0x80) return b(0);
  // The masks check the lead and continuation marks. C3 BC passes and gives 3 << 6 | 0x3C = 0xFC,
  // the u with diaeresis.
  if (s.size() == 2 && (b(0) & 0xE0) == 0xC0 && (b(1) & 0xC0) == 0x80)
    return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
  if (s.size() == 3 && (b(0) & 0xF0) == 0xE0 && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80)
    return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
  return -1;
}

// Code 0 is left out because it shows as a space, which has a code of its own. The set catches two
// codes that share a character, and the UTF-8 form must decode to the same code point as the table
// gives.
TEST(Cp437, EveryCodeRoundTripsThroughUnicode) {
  std::set<char32_t> seen;
  for (int code = 1; code < 256; ++code) {
    char32_t cp = cp437_to_unicode(static_cast<uint8_t>(code));
    EXPECT_EQ(cp437_from_unicode(cp), code) << "code " << code;
    EXPECT_TRUE(seen.insert(cp).second) << "code " << code << " shares its glyph";
    EXPECT_EQ(decode_one(cp437_utf8(static_cast<uint8_t>(code))), static_cast<long>(cp))
        << "code " << code;
  }
}

TEST(Cp437, NoGlyphIsAControlCharacter) {
  for (int code = 0; code < 256; ++code) {
    char32_t cp = cp437_to_unicode(static_cast<uint8_t>(code));
    // Rules out the C0 controls, DEL and the C1 range 0x80 to 0x9F, which a terminal could act on
    // instead of drawing.
    EXPECT_TRUE(cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0)) << "code " << code;
    char a = cp437_ascii(static_cast<uint8_t>(code));
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << "code " << code;
  }
  EXPECT_EQ(cp437_utf8(0), " ");
  EXPECT_EQ(cp437_ascii(0), ' ');
}

// A glyph two cells wide would push the rest of its row out of place.
TEST(Cp437, EveryGlyphIsOneCellWide) {
  const char* old = std::setlocale(LC_CTYPE, nullptr);
  // The string setlocale returns may be overwritten by the next call, so it is copied before the
  // locale changes.
  std::string saved = old ? old : "C";
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(cp437_to_unicode(static_cast<uint8_t>(code)))), 1)
        << "code " << code;
  }
  std::setlocale(LC_CTYPE, saved.c_str());
}

// A table wrong in the same way in both directions would still round-trip; these fixed pairs catch
// that.
TEST(Cp437, KnownGlyphs) {
  struct Case {
    uint8_t code;
    const char* utf8;
    char ascii;
  };
  const Case cases[] = {
      {0x01, "\u263A", 'o'}, {0x1B, "\u2190", '<'}, {0x41, "A", 'A'},      {0x7F, "\u2302", '^'},
      {0x81, "\u00FC", 'u'}, {0xB0, "\u2591", ':'}, {0xB3, "\u2502", '|'}, {0xC4, "\u2500", '-'},
      {0xC9, "\u2554", '+'}, {0xCD, "\u2550", '='}, {0xDB, "\u2588", '#'}, {0xE1, "\u00DF", 'B'},
      {0xFA, "\u00B7", '.'}, {0xFF, "\u00A0", ' '},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437_utf8(c.code), c.utf8) << "code " << int(c.code);
    EXPECT_EQ(cp437_ascii(c.code), c.ascii) << "code " << int(c.code);
  }
}

TEST(Cp437, UnicodeWithoutACodeAndControlsGiveNone) {
  // 0x1B is here although code 0x1B has a glyph: that glyph is the left arrow U+2190, so the
  // control character U+001B must not map to it.
  for (char32_t cp : {char32_t(0x20AC), char32_t(0x4E2D), char32_t(0x1F600), char32_t(0x00),
                      char32_t(0x1B), char32_t(0x7F), char32_t(0x85)}) {
    EXPECT_EQ(cp437_from_unicode(cp), -1) << std::hex << static_cast<uint32_t>(cp);
  }
}

}  // namespace
