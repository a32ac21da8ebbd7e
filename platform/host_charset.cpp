// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/host_charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cp437.h"

namespace pc {

// Turns host text bytes into code page 437, one character at a time. The process's charset is
// built once from the environment's locale: a UTF-8 locale needs no table, while any other gets
// 128 entries for bytes 0x80 to 0xFF. The reader then takes plain ASCII directly, tries a UTF-8
// sequence where the charset allows it, and falls back on the table only when the locale itself is
// not UTF-8. The decoder's sign carries the outcome: positive is a length, 0 means more bytes are
// needed, and negative says how many bytes the broken sequence covers.
int utf8_sequence(const uint8_t* p, size_t n, char32_t& cp) {
  uint8_t b = p[0];
  int length;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    cp = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    cp = b & 0x07;
  } else {
    return -1;
  }
  for (int i = 1; i < length; ++i) {
    if (static_cast<size_t>(i) == n) return 0;
    if ((p[i] & 0xC0) != 0x80) return -i;  // broken after i bytes
    cp = cp << 6 | (p[i] & 0x3F);
  }
  bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -length;
  return length;
}

HostCharset HostCharset::Ascii() {
  HostCharset charset;
  charset.utf8 = false;
  charset.utf8_first = true;
  for (int i = 0; i < 128; ++i) {
    // Latin-1 bytes equal their code points, so 0xE9 is looked up as U+00E9. The first 32 entries,
    // 0x80 to 0x9F, are control codes there and stay unmapped.
    int code = i < 0x20 ? -1 : cp437_from_unicode(static_cast<char32_t>(0x80 + i));
    charset.high[i] = static_cast<uint8_t>(code >= 0x80 ? code : 0);
  }
  return charset;
}

bool locale_is_utf8() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale != static_cast<locale_t>(0)) {
    bool utf8 = std::strcmp(nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
    freelocale(locale);
    return utf8;
  }
  // A locale that is named but not installed: trust its name.
  const char* name = nullptr;
  // The first variable that is set and not empty decides, in the order the C library itself gives
  // them; an empty LC_ALL does not hide LANG.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) {
      name = value;
      break;
    }
  }
  if (!name) return false;
  std::string lower;
  for (const char* p = name; *p; ++p)
    lower += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p + 32 : *p);
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

// Typed bytes of 0x80 and more in the locale's character set.
HostCharset locale_charset(bool utf8) {
  if (utf8) return HostCharset::Utf8();
  HostCharset charset = HostCharset::Ascii();
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return charset;
  std::string codeset = nl_langinfo_l(CODESET, locale);
  freelocale(locale);
  if (codeset == "ANSI_X3.4-1968" || codeset == "ASCII") return charset;
  iconv_t convert = iconv_open("UTF-32LE", codeset.c_str());
  if (convert == reinterpret_cast<iconv_t>(-1)) return charset;
  // From here the locale's own table decides alone. The earlier returns leave utf8_first on, so an
  // ASCII or unconvertible codeset keeps the C locale's rule.
  charset.utf8_first = false;
  for (int i = 0; i < 128; ++i) {
    char in = static_cast<char>(0x80 + i);
    unsigned char out[4] = {};
    char* in_p = &in;
    char* out_p = reinterpret_cast<char*>(out);
    size_t in_left = 1, out_left = sizeof out;
    // Resets the conversion state, so that a byte that failed or shifted state cannot affect the
    // next one.
    iconv(convert, nullptr, nullptr, nullptr, nullptr);
    charset.high[i] = 0;
    // The byte counts only if it gives exactly one 4-byte code point by itself; a lead byte of a
    // multibyte set fails here and keeps 0.
    if (iconv(convert, &in_p, &in_left, &out_p, &out_left) == static_cast<size_t>(-1) ||
        out_left != 0)
      continue;
    char32_t cp = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
    int code = cp437_from_unicode(cp);
    if (code >= 0x80) charset.high[i] = static_cast<uint8_t>(code);
  }
  iconv_close(convert);
  return charset;
}

const HostCharset& host_charset() {
  static const HostCharset charset = locale_charset(locale_is_utf8());
  return charset;
}

size_t next_host_char(const HostCharset& charset, const uint8_t* p, size_t n, int& code) {
  if (p[0] < 0x80) {
    code = p[0] >= 0x20 && p[0] < 0x7F ? p[0] : -1;
    return 1;
  }
  if (charset.utf8 || charset.utf8_first) {
    char32_t cp = 0;
    // With utf8_first, C3 A9 is taken as one two-byte character, but E9 20 breaks after one byte
    // and falls through to the table, which reads E9 alone.
    int length = utf8_sequence(p, n, cp);
    if (length > 0) {
      code = cp437_from_unicode(cp);
      return static_cast<size_t>(length);
    }
    if (charset.utf8) {
      // A broken sequence is one character that nothing can show.
      code = -1;
      // The text ends inside the sequence, so all n bytes left go as one unshowable character.
      if (length == 0) return n;
      return length < -1 ? static_cast<size_t>(-length) : 1;
    }
  }
  code = charset.high[p[0] - 0x80] != 0 ? charset.high[p[0] - 0x80] : -1;
  return 1;
}

}  // namespace pc
