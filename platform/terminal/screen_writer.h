// The text page to terminal bytes: only the cells that differ from what the
// terminal shows, few cursor moves, SGR only when the attribute changes.
// Pure: capabilities and the shown state come in, bytes go out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/pc.h"

namespace terminal {

// The control strings of one terminal, already expanded.
struct TermCaps {
  int colors = 8;    // 8: bright foregrounds come from bold
  bool utf8 = true;  // glyphs as UTF-8, else the nearest ASCII
  std::string sgr0, bold, blink, civis, cnorm, clear;
  std::string setaf[16];  // ANSI colour numbers
  std::string setab[8];
  std::string cup[pc::kRows][pc::kColumns];
  // What terminfo offers beyond that (empty where it does not): erasing n
  // characters, which fills them with the background in force only with bce;
  // moving n columns right; colour strings that are plain SGR, so that two
  // in a row can go as one.
  bool bce = false;
  std::string ech[pc::kColumns + 1];
  std::string cuf[pc::kColumns + 1];
  bool sgr_combines = false;
};

// ANSI/ECMA-48 strings, for when terminfo has nothing to say.
std::unique_ptr<TermCaps> ansi_caps(int colors, bool utf8);

// Where the terminal's cursor is and which attribute is in force, as far as
// this process knows; -1: unknown.
struct WriterState {
  static constexpr int kUnknown = -1;
  static constexpr int kReset = -2;  // just after sgr0: the terminal's own colours
  int row = -1, col = -1;
  int attr = kUnknown;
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
