// SPDX-License-Identifier: GPL-2.0-or-later
// The text page to terminal bytes: only the cells that differ from what the
// terminal shows, few cursor moves, SGR only when the attribute changes.
// Pure: capabilities and the shown state come in, bytes go out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/host_charset.h"
#include "platform/pc.h"

namespace terminal {

// A control string with counts: a cursor address, a number of cells or
// rows. Nearly every terminal takes these as ESC [ count (; count) and a
// final byte, which is written here as needed; any other form is expanded
// by the terminal library each time. Nothing is tabulated: every process
// of the session holds one of these.
struct CountedCap {
  char csi_final = 0;  // the ESC [ form with this final byte; 0: another form or none
  int base = 0;        // added to each count (1 where the terminal counts from 1)
  bool two = false;    // two counts, "a;b"
  std::string format;  // the terminal library's string, for the other forms
  std::string (*expand)(const std::string& format, int a, int b) = nullptr;
  bool available() const { return csi_final != 0 || expand != nullptr; }
};

CountedCap csi_counted(char final, int base = 0, bool two = false);

// The string of a counted capability for these counts; empty where the
// terminal has none.
std::string counted(const CountedCap& cap, int a, int b = 0);

// The control strings of one terminal.
struct TermCaps {
  int colors = 8;    // 8: bright foregrounds come from bold
  bool utf8 = true;  // glyphs as UTF-8, else the nearest ASCII
  std::string sgr0, bold, blink, civis, cnorm, clear;
  std::string setaf[16];  // ANSI colour numbers
  std::string setab[8];
  CountedCap cup = csi_counted('H', 1, true);  // row, column from 0
  // What terminfo offers beyond that (empty where it does not): erasing n
  // characters, which fills them with the background in force only with bce;
  // moving n columns right; colour strings that are plain SGR, so that two
  // in a row can go as one.
  bool bce = false;
  CountedCap ech, cuf;
  std::string cuf1;
  // Down a row to its first column, up a row in the same column, down n
  // rows: exact only while no scroll region narrows the screen, so a full
  // redraw first widens it again where the terminal has regions.
  std::string nel, ri;
  CountedCap cud;
  std::string full_screen_region;
  bool sgr_combines = false;
  // The terminal's line-drawing set, where glyphs go as ASCII: the byte it
  // shows each code page 437 code by between smacs and rmacs (0: none),
  // enacs once before the first page.
  std::string smacs, rmacs, enacs;
  char acs[256] = {};
  // In a locale with an 8-bit set of its own, the byte it shows each code
  // by where it has that character (0: none, the nearest ASCII then).
  char native[256] = {};
};

// The VT100 line-drawing character nearest to a code page 437 code, 0 for
// none: single and double lines both as the single ones, the shades as the
// checker board.
char vt100_line_char(uint8_t code);
// Fills caps.acs from terminfo's acsc pairs (VT100 character, the
// terminal's own).
void take_acs(TermCaps& caps, const std::string& acsc);
// Fills caps.native from a locale's 8-bit set; a character the set has is
// written as itself rather than drawn from the line-drawing set.
void take_native(TermCaps& caps, const pc::HostCharset& charset);

// ANSI/ECMA-48 strings, for when terminfo has nothing to say.
std::unique_ptr<TermCaps> ansi_caps(int colors, bool utf8);

// Where the terminal's cursor is and which attribute is in force, as far as
// this process knows; -1: unknown.
struct WriterState {
  static constexpr int kUnknown = -1;
  static constexpr int kReset = -2;  // just after sgr0: the terminal's own colours
  int row = -1, col = -1;
  int attr = kUnknown;
  bool acs = false;  // between smacs and rmacs; never left so after a page
};

// What the terminal shows: the session keeps it for all its processes.
struct Shown {
  uint16_t* cells;  // pc::kCells
  bool* valid;
  uint8_t* cursor_col;
  uint8_t* cursor_row;
  bool* cursor_visible;
};

// Appends to out what turns the shown cells and cursor into the screen's;
// the whole page (clear, then every cell) when *shown.valid is false.
void write_page(const TermCaps& caps, WriterState& state, const Shown& shown,
                const backend::Screen& screen, std::string& out);

// The notice shown while the terminal is smaller than the page.
void write_small_notice(const TermCaps& caps, WriterState& state, const Shown& shown, int columns,
                        int rows, std::string& out);

// Console text as a stream at the host's cursor: CR, LF, BS, BEL and TAB act,
// every other byte shows as its glyph.
void write_stream(const TermCaps& caps, std::string_view cp437_bytes, std::string& out);

// The glyph bytes of one code for these capabilities.
std::string_view glyph(const TermCaps& caps, uint8_t code);

// DOS colour number (0-7) to ANSI colour number.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace terminal

namespace terminal {

// The capabilities of a terminal type from terminfo (TERM when term_name is
// null), with ANSI strings for whatever it lacks; ANSI with 8 colours when
// terminfo does not know the terminal.
std::unique_ptr<TermCaps> terminfo_caps(const char* term_name, bool utf8);

}  // namespace terminal
