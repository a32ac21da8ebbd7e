// SPDX-License-Identifier: GPL-2.0-or-later
// How the host spells characters beyond ASCII, in file names and in typed
// text: UTF-8 in a UTF-8 locale, the locale's 8-bit set otherwise, and in
// a locale with no upper half (C, POSIX) UTF-8 where the bytes are UTF-8
// and Latin-1 where not. Every character comes out as code page 437.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

struct HostCharset {
  bool utf8 = true;
  bool utf8_first = false;  // the C locale's rule above
  uint8_t high[128] = {};   // the 8-bit set's 0x80-0xFF as code page 437; 0: none there

  static HostCharset Utf8() { return {}; }
  static HostCharset Ascii();  // utf8_first over Latin-1
};

// The shape of a UTF-8 sequence at p: its length and code point, 0 while it
// is incomplete, -1 when it is none, -k when it breaks after k bytes.
int utf8_sequence(const uint8_t* p, size_t n, char32_t& cp);

bool locale_is_utf8();
HostCharset locale_charset(bool utf8);
// This process's, from the environment's LC_ALL, LC_CTYPE or LANG, read once.
const HostCharset& host_charset();

// The character of a host text at p (n bytes left, n > 0): how many bytes it
// takes, and its code page 437 code in `code`, -1 where code page 437 has
// none or the bytes spell no character.
size_t next_host_char(const HostCharset& charset, const uint8_t* p, size_t n, int& code);

}  // namespace pc
