// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/screen_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

using namespace terminal;

constexpr uint16_t Cell(uint8_t attr, char ch) {
  return static_cast<uint16_t>(attr << 8 | static_cast<uint8_t>(ch));
}

// The text of the output: every CSI sequence taken out.
std::string text_of(const std::string& out) {
  std::string text;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
      i += 2;
      while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E)) ++i;
      continue;
    }
    text += out[i];
  }
  return text;
}

// A terminal that already shows a page of blanks in light grey on black, and
// the page the program has drawn since.
struct WriterFixture : ::testing::Test {
  std::unique_ptr<TermCaps> caps = ansi_caps(16, true);
  WriterState state;
  uint16_t shown_cells[pc::kCells];
  bool valid = true;
  uint8_t cursor_col = 0, cursor_row = 0;
  bool cursor_visible = false;
  uint16_t page[pc::kCells];
  bool page_cursor_visible = false;
  uint8_t page_cursor_col = 0, page_cursor_row = 0;

  WriterFixture() {
    for (int i = 0; i < pc::kCells; ++i) shown_cells[i] = page[i] = Cell(0x07, ' ');
  }
  Shown shown() { return Shown{shown_cells, &valid, &cursor_col, &cursor_row, &cursor_visible}; }
  uint16_t& at(int row, int col) { return page[row * pc::kColumns + col]; }
  std::string write() {
    std::string out;
    backend::Screen screen{page, page_cursor_col, page_cursor_row, page_cursor_visible};
    write_page(*caps, state, shown(), screen, out);
    return out;
  }
  void use_colours(int colors) { caps = ansi_caps(colors, true); }
};

TEST_F(WriterFixture, NothingChangedWritesNothing) {
  EXPECT_EQ(write(), "");
}

TEST_F(WriterFixture, ChangedCellsOnly) {
  struct Case {
    const char* name;
    std::vector<std::tuple<int, int, uint16_t>> cells;
    std::string bytes;
  };
  const Case cases[] = {
      {"one cell, colour unknown at first",
       {{2, 5, Cell(0x1F, 'X')}},
       "\x1b[3;6H\x1b[0m\x1b[97m\x1b[44mX"},
      {"a run needs one move",
       {{0, 0, Cell(0x1F, 'a')}, {0, 1, Cell(0x1F, 'b')}},
       "\x1b[1;1H\x1b[0m\x1b[97m\x1b[44mab"},
      {"a short gap in the same colour is written over",
       {{4, 10, Cell(0x07, 'a')}, {4, 12, Cell(0x07, 'b')}},
       "\x1b[5;11H\x1b[0m\x1b[37m\x1b[40ma b"},
      {"a long gap is a move",
       {{4, 10, Cell(0x07, 'a')}, {4, 30, Cell(0x07, 'b')}},
       "\x1b[5;11H\x1b[0m\x1b[37m\x1b[40ma\x1b[5;31Hb"},
      {"a gap in another colour is a move",
       {{4, 10, Cell(0x1F, 'a')}, {4, 12, Cell(0x1F, 'b')}},
       "\x1b[5;11H\x1b[0m\x1b[97m\x1b[44ma\x1b[5;13Hb"},
      {"foreground change alone",
       {{1, 0, Cell(0x1F, 'a')}, {1, 1, Cell(0x1E, 'b')}},
       "\x1b[2;1H\x1b[0m\x1b[97m\x1b[44ma\x1b[93mb"},
      {"background change alone",
       {{1, 0, Cell(0x1F, 'a')}, {1, 1, Cell(0x7F, 'b')}},
       "\x1b[2;1H\x1b[0m\x1b[97m\x1b[44ma\x1b[47mb"},
      {"dos colour order to ansi",
       {{0, 0, Cell(0x61, 'a')}, {0, 1, Cell(0x34, 'b')}, {0, 2, Cell(0x5B, 'c')}},
       "\x1b[1;1H\x1b[0m\x1b[34m\x1b[43ma\x1b[31m\x1b[46mb\x1b[96m\x1b[45mc"},
      {"blink bit is blinking foreground, not background",
       {{0, 0, Cell(0xF0, 'a')}, {0, 1, Cell(0x70, 'b')}},
       "\x1b[1;1H\x1b[0m\x1b[5m\x1b[30m\x1b[47ma\x1b[0m\x1b[30m\x1b[47mb"},
      {"last column: no guess where the cursor wrapped",
       {{0, 79, Cell(0x07, 'a')}, {1, 0, Cell(0x07, 'b')}},
       "\x1b[1;80H\x1b[0m\x1b[37m\x1b[40ma\x1b[2;1Hb"},
  };
  for (const Case& c : cases) {
    state = WriterState{};
    for (int i = 0; i < pc::kCells; ++i) shown_cells[i] = page[i] = Cell(0x07, ' ');
    for (auto [row, col, cell] : c.cells) at(row, col) = cell;
    EXPECT_EQ(testing::PrintToString(write()), testing::PrintToString(c.bytes)) << c.name;
    EXPECT_EQ(std::memcmp(shown_cells, page, sizeof page), 0) << c.name;
    EXPECT_EQ(write(), "") << c.name << ": written twice";
  }
}

TEST_F(WriterFixture, EightColoursMakeBrightFromBold) {
  use_colours(8);
  at(0, 0) = Cell(0x1F, 'a');  // white: bold light grey
  at(0, 1) = Cell(0x1E, 'b');  // yellow: bold brown, bold stays
  at(0, 2) = Cell(0x17, 'c');  // light grey: bold must go, only a reset ends it
  at(0, 3) = Cell(0x19, 'd');
  EXPECT_EQ(testing::PrintToString(write()),
            testing::PrintToString(std::string("\x1b[1;1H\x1b[0m\x1b[1m\x1b[37m\x1b[44ma\x1b[33mb"
                                               "\x1b[0m\x1b[37m\x1b[44mc\x1b[1m\x1b[34md")));
}

TEST_F(WriterFixture, SixteenColoursNeverUseBold) {
  at(0, 0) = Cell(0x08, 'a');
  at(0, 1) = Cell(0x0F, 'b');
  EXPECT_EQ(testing::PrintToString(write()),
            testing::PrintToString(std::string("\x1b[1;1H\x1b[0m\x1b[90m\x1b[40ma\x1b[97mb")));
}

TEST_F(WriterFixture, CursorShownHiddenAndMoved) {
  page_cursor_visible = true;
  page_cursor_col = 10;
  page_cursor_row = 5;
  EXPECT_EQ(write(), "\x1b[6;11H\x1b[?25h");
  EXPECT_TRUE(cursor_visible);
  EXPECT_EQ(write(), "");
  page_cursor_col = 11;
  EXPECT_EQ(write(), "\x1b[6;12H");
  at(0, 0) = Cell(0x07, 'x');  // drawing moves the terminal's cursor: it comes back
  EXPECT_EQ(write(), "\x1b[1;1H\x1b[0m\x1b[37m\x1b[40mx\x1b[6;12H");
  page_cursor_visible = false;
  EXPECT_EQ(write(), "\x1b[?25l");
  EXPECT_FALSE(cursor_visible);
  page_cursor_col = 20;  // a hidden cursor is not moved
  EXPECT_EQ(write(), "");
}

TEST_F(WriterFixture, InvalidShownStateRedrawsEverything) {
  valid = false;
  at(24, 79) = Cell(0x4E, '!');
  std::string out = write();
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J\x1b[1;1H\x1b[37m\x1b[40m ", 0), 0u)
      << "one reset is enough";
  EXPECT_TRUE(valid);
  // Every row is reached with one move, and every cell is written.
  int moves = 0;
  for (size_t p = out.find("H"); p != std::string::npos; p = out.find("H", p + 1)) ++moves;
  EXPECT_EQ(moves, pc::kRows + 1);  // the clear's home, then each row
  std::string text = text_of(out);
  EXPECT_EQ(text, std::string(pc::kCells - 1, ' ') + "!");
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos) << "cursor state is stated, not assumed";
}

// Every code reaches the terminal as its glyph and never as a control byte.
TEST_F(WriterFixture, EveryCodeIsWrittenAsItsGlyph) {
  for (bool utf8 : {true, false}) {
    caps = ansi_caps(16, utf8);
    state = WriterState{};
    valid = false;
    std::string expected;
    for (int i = 0; i < pc::kCells; ++i) {
      page[i] = Cell(0x1F, static_cast<char>(i % 256));
      expected += glyph(*caps, static_cast<uint8_t>(i % 256));
    }
    std::string out = write();
    std::string text = text_of(out);
    EXPECT_EQ(text, expected) << (utf8 ? "utf-8" : "ascii");
    for (unsigned char b : text) {
      EXPECT_TRUE(b >= 0x20 && b != 0x7F && (utf8 || b < 0x80)) << int(b);
    }
  }
}

TEST_F(WriterFixture, SmallTerminalNotice) {
  std::string out;
  write_small_notice(*caps, state, shown(), 60, 20, out);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_NE(out.find("80x25"), std::string::npos);
  EXPECT_NE(out.find("60x20"), std::string::npos);
  EXPECT_FALSE(valid) << "the page must come back whole";
}

// The whole notice, with the terminal's size, wrapped at blanks to the width
// (a word wider than that cut), never more lines than the terminal has.
TEST_F(WriterFixture, SmallTerminalNoticeWrapsToTheWidth) {
  const struct {
    int columns, rows;
    bool whole;
  } cases[] = {{79, 25, true}, {60, 20, true}, {40, 24, true}, {20, 10, true},
               {12, 10, true}, {5, 24, true},  {30, 2, false}};
  for (const auto& c : cases) {
    std::string out;
    write_small_notice(*caps, state, shown(), c.columns, c.rows, out);
    std::string text = out.substr(caps->sgr0.size() + caps->clear.size());
    std::vector<std::string> lines;
    for (size_t start = 0;;) {
      size_t end = text.find("\r\n", start);
      lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
      if (end == std::string::npos) break;
      start = end + 2;
    }
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_LE(static_cast<int>(line.size()), c.columns)
          << c.columns << "x" << c.rows << ": " << line;
      joined += line;
    }
    EXPECT_LE(static_cast<int>(lines.size()), c.rows) << c.columns << "x" << c.rows;
    std::string whole = "Pleasemaketheterminalatleast80x25(itis" + std::to_string(c.columns) + "x" +
                        std::to_string(c.rows) + ").";
    std::string squeezed;
    for (char ch : joined)
      if (ch != ' ') squeezed += ch;
    if (c.whole)
      EXPECT_EQ(squeezed, whole) << c.columns << "x" << c.rows;
    else
      EXPECT_EQ(whole.rfind(squeezed, 0), 0u) << c.columns << "x" << c.rows;
  }
}

TEST(ScreenStream, ControlsActOthersAreGlyphs) {
  auto caps = ansi_caps(16, true);
  const std::pair<std::string, std::string> cases[] = {
      {"A\r\n\b\a\t", "A\r\n\b\a\t"},
      {std::string("\x00\x01\x1b[2J", 6), " \u263A\u2190[2J"},
      {"\x7f\x9b\xc4", "\u2302\u00A2\u2500"},
  };
  for (const auto& [in, expected] : cases) {
    std::string out;
    write_stream(*caps, in, out);
    EXPECT_EQ(out, expected);
  }
  for (int b = 0; b < 256; ++b) {
    std::string out;
    write_stream(*caps, std::string(1, static_cast<char>(b)), out);
    bool passes = b == '\r' || b == '\n' || b == '\b' || b == '\a' || b == '\t';
    if (!passes) {
      EXPECT_TRUE(static_cast<unsigned char>(out[0]) >= 0x20 && out[0] != 0x7F) << b;
    }
  }
}

TEST(TermCaps, TerminfoXterm256) {
  auto caps = terminfo_caps("xterm-256color", true);
  if (caps->colors < 16) GTEST_SKIP() << "no terminfo entry for xterm-256color";
  EXPECT_EQ(caps->setaf[4], "\x1b[34m");
  EXPECT_EQ(caps->setaf[12], "\x1b[94m");
  EXPECT_EQ(caps->setab[7], "\x1b[47m");
  EXPECT_EQ(counted(caps->cup, 0, 0), "\x1b[1;1H");
  EXPECT_EQ(counted(caps->cup, 24, 79), "\x1b[25;80H");
  EXPECT_EQ(counted(caps->ech, 36), "\x1b[36X");
  EXPECT_EQ(counted(caps->cuf, 80), "\x1b[80C");
  EXPECT_EQ(caps->cuf1, "\x1b[C");
  EXPECT_EQ(caps->civis, "\x1b[?25l");
}

TEST(TermCaps, UnknownTerminalFallsBackToAnsi) {
  auto caps = terminfo_caps("no-such-terminal-type", false);
  EXPECT_EQ(caps->colors, 8);
  EXPECT_FALSE(caps->utf8);
  EXPECT_EQ(caps->setaf[1], "\x1b[31m");
  EXPECT_EQ(counted(caps->cup, 2, 3), "\x1b[3;4H");
}

// A cursor address that is not of the ESC [ form comes from terminfo's own
// string.
TEST(TermCaps, OtherFormsOfCursorAddress) {
  auto caps = terminfo_caps("vt52", true);
  if (caps->cup.format.empty()) GTEST_SKIP() << "no terminfo entry for vt52";
  EXPECT_EQ(counted(caps->cup, 3, 4), "\x1bY#$");
  EXPECT_EQ(counted(caps->cup, 24, 79), "\x1bY8o");
}

// Moves a line down or up only as the ECMA-48 controls or a newline, and
// with scroll regions only where a full redraw can widen them again.
TEST(TermCaps, LineMovesOnlyWhereExact) {
  const struct {
    const char* term;
    const char *nel, *ri, *region;
  } cases[] = {
      {"xterm-256color", "\033E", "\x1bM", "\x1b[r"},
      {"linux", "\r\n", "\x1bM", "\x1b[r"},
      {"ansi", "", "", ""},  // its nel scrolls the screen
  };
  for (const auto& c : cases) {
    auto caps = terminfo_caps(c.term, true);
    if (caps->cup.format.empty()) continue;  // no terminfo entry here
    EXPECT_EQ(caps->nel, c.nel) << c.term;
    EXPECT_EQ(caps->ri, c.ri) << c.term;
    EXPECT_EQ(caps->full_screen_region, c.region) << c.term;
  }
}

// What a terminal prints of the writer's bytes, leaving out the blanks:
// each character, and whether the line-drawing set was in force for it.
// smacs and rmacs switch the set; so does an sgr0 that holds rmacs or
// xterm's return to ASCII, ESC ( B.
struct Printed {
  std::string chars;
  std::string in_set;  // 'L' line drawing, '.' the normal set, per character
  bool left_in_set = false;
};

Printed print(const TermCaps& caps, const std::string& out) {
  Printed p;
  bool set = false;
  auto at = [&](size_t i, const std::string& s) {
    return !s.empty() && out.compare(i, s.size(), s) == 0;
  };
  bool sgr0_resets = caps.sgr0.find(caps.rmacs) != std::string::npos ||
                     caps.sgr0.find("\x1b(B") != std::string::npos;
  for (size_t i = 0; i < out.size();) {
    if (at(i, caps.sgr0)) {
      if (sgr0_resets) set = false;
      i += caps.sgr0.size();
    } else if (at(i, caps.smacs)) {
      set = true;
      i += caps.smacs.size();
    } else if (at(i, caps.rmacs)) {
      set = false;
      i += caps.rmacs.size();
    } else if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
      i += 2;
      while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E)) ++i;
      ++i;
    } else if (out[i] == '\x1b' && i + 2 < out.size() && (out[i + 1] == '(' || out[i + 1] == ')')) {
      i += 3;
    } else if (out[i] == '\x1b') {
      i += 2;
    } else if (static_cast<unsigned char>(out[i]) < 0x20) {
      ++i;
    } else {
      if (out[i] != ' ') {
        p.chars += out[i];
        p.in_set += set ? 'L' : '.';
      }
      ++i;
    }
  }
  p.left_in_set = set;
  return p;
}

// Outside UTF-8 the frames and shades go in the terminal's line-drawing set
// where terminfo gives one (double lines as single ones), all else as ASCII,
// and no page leaves the set switched on.
TEST(ScreenWriterLines, FramesAndShadesInTheTerminalsLineDrawingSet) {
  struct Case {
    const char* term;
    bool utf8;
    const char* first_chars;  // of the first page
    const char* first_in_set;
    const char* then_chars;  // of the change
    const char* then_in_set;
  };
  const Case cases[] = {
      {"xterm", false, "lqqkAaex", "LLLL.L.L", "Bq", ".L"},
      {"linux", false, "lqqkAaex", "LLLL.L.L", "Bq", ".L"},
      {"vt100", false, "lqqkAaex", "LLLL.L.L", "Bq", ".L"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    auto caps = terminfo_caps(c.term, c.utf8);
    ASSERT_FALSE(caps->smacs.empty());
    uint16_t shown_cells[pc::kCells], page[pc::kCells];
    for (int i = 0; i < pc::kCells; ++i) shown_cells[i] = page[i] = 0x0720;
    const uint8_t row[] = {0xC9, 0xCD, 0xCD, 0xBB, 'A', 0xB0, 0x82, 0xB3};
    for (size_t k = 0; k < sizeof row; ++k) page[k] = static_cast<uint16_t>(0x1F00 | row[k]);
    page[5] = 0x7100 | 0xB0;  // the desktop's shade in its own colours
    bool valid = false, visible = false;
    uint8_t col = 0, r = 0;
    Shown shown{shown_cells, &valid, &col, &r, &visible};
    WriterState state;
    backend::Screen screen{page, 0, 0, false};
    std::string out;
    write_page(*caps, state, shown, screen, out);
    Printed first = print(*caps, out);
    EXPECT_EQ(first.chars, c.first_chars);
    EXPECT_EQ(first.in_set, c.first_in_set);
    EXPECT_FALSE(first.left_in_set);
    if (!caps->enacs.empty()) {
      EXPECT_EQ(out.find(caps->enacs), 0u) << "the set made ready first";
    }

    page[1] = 0x1F00 | 'B';
    page[4] = 0x1F00 | 0xCD;
    out.clear();
    write_page(*caps, state, shown, screen, out);
    Printed then = print(*caps, out);
    EXPECT_EQ(then.chars, c.then_chars);
    EXPECT_EQ(then.in_set, c.then_in_set);
    EXPECT_FALSE(then.left_in_set);
  }
  // In UTF-8 the glyphs themselves; with no line-drawing set, ASCII.
  auto utf8 = terminfo_caps("xterm", true);
  EXPECT_TRUE(utf8->smacs.empty());
  auto plain = ansi_caps(8, false);
  uint16_t page[pc::kCells], shown_cells[pc::kCells];
  for (int i = 0; i < pc::kCells; ++i) shown_cells[i] = page[i] = 0x0720;
  const uint8_t row[] = {0xC9, 0xCD, 0xBB, 0xB0};
  for (size_t k = 0; k < sizeof row; ++k) page[k] = static_cast<uint16_t>(0x1F00 | row[k]);
  bool valid = false, visible = false;
  uint8_t col = 0, r = 0;
  Shown shown{shown_cells, &valid, &col, &r, &visible};
  WriterState state;
  std::string out;
  write_page(*plain, state, shown, backend::Screen{page, 0, 0, false}, out);
  EXPECT_EQ(print(*plain, out).chars, "+=+:");
}

// In a locale with an 8-bit set of its own, what the set has is written as
// its own byte, before the line-drawing set and before the nearest ASCII.
TEST(ScreenWriterLines, ALocalesOwnEightBitSetShowsWhatItHas) {
  pc::HostCharset latin1 = pc::HostCharset::Ascii();
  latin1.utf8_first = false;
  struct Case {
    uint8_t code;
    const char* bytes;  // in a Latin-1 locale
    const char* plain;  // in the C locale
  };
  const Case cases[] = {
      {0x8E, "\xc4", "A"},  // Ä
      {0xA5, "\xd1", "N"},  // Ñ
      {0x84, "\xe4", "a"},  // ä
      {0xF8, "\xb0", "o"},  // °: Latin-1's own, not the line-drawing set's
      {0xC9, "+", "+"},     // ╔: Latin-1 has none
      {0xE0, "a", "a"},     // α
  };
  auto caps = ansi_caps(16, false);
  auto own = ansi_caps(16, false);
  take_native(*own, latin1);
  auto c_locale = ansi_caps(16, false);
  take_native(*c_locale, pc::HostCharset::Ascii());
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.code));
    EXPECT_EQ(glyph(*own, c.code), c.bytes);
    EXPECT_EQ(glyph(*c_locale, c.code), c.plain) << "no 8-bit set of its own";
    EXPECT_EQ(glyph(*caps, c.code), c.plain);
  }
  auto xterm = terminfo_caps("xterm", false);
  take_native(*xterm, latin1);
  EXPECT_EQ(xterm->acs[0xF8], 0) << "the degree sign as Latin-1's";
  EXPECT_EQ(xterm->acs[0xC9], 'l');
}

TEST(TermCaps, PaddingIsNotWritten) {
  auto caps = terminfo_caps("vt100", true);
  if (caps->colors < 8 || caps->cup.format.empty()) GTEST_SKIP() << "no terminfo entry for vt100";
  std::string cup = counted(caps->cup, 3, 4);
  EXPECT_EQ(cup, "\x1b[4;5H");
  for (const std::string* s : {&cup, &caps->sgr0, &caps->bold, &caps->clear}) {
    EXPECT_EQ(s->find("$<"), std::string::npos) << testing::PrintToString(*s);
  }
}

}  // namespace

namespace {

// Enough of a terminal with background colour erase to apply what the
// writer sends: cursor moves, CR, SGR, erase of characters, clear, glyphs.
struct ModelTerminal {
  struct Cell {
    std::string glyph = " ";
    int fg = -1, bg = -1;
    bool bold = false, blink = false;
  };
  Cell cells[pc::kRows][pc::kColumns];
  int row = 0, col = 0, fg = -1, bg = -1;
  bool bold = false, blink = false;
  std::string error;

  void apply(const std::string& out) {
    for (size_t i = 0; i < out.size() && error.empty();) {
      if (out.compare(i, 3, "\x1b(B") == 0) {
        i += 3;
      } else if (out.compare(i, 2, "\033E") == 0 || out.compare(i, 2, "\x1bM") == 0) {
        bool down = out[i + 1] == 'E';
        if (row == (down ? pc::kRows - 1 : 0)) error = "a line move that scrolls";
        row += down ? 1 : -1;
        if (down) col = 0;
        i += 2;
      } else if (out[i] == '\r') {
        col = 0;
        ++i;
      } else if (out.compare(i, 2, "\x1b[") == 0) {
        size_t end = i + 2;
        while (end < out.size() && !(out[end] >= 0x40 && out[end] <= 0x7E)) ++end;
        if (end == out.size()) {
          error = "cut-off sequence";
          break;
        }
        control(out.substr(i + 2, end - i - 2), out[end]);
        i = end + 1;
      } else {
        size_t length = (out[i] & 0x80) == 0 ? 1 : (out[i] & 0xE0) == 0xC0 ? 2 : 3;
        if (col >= pc::kColumns)
          error = "glyph past the last column";
        else
          cells[row][col++] = Cell{out.substr(i, length), fg, bg, bold, blink};
        i += length;
      }
    }
  }
  void control(const std::string& params, char final) {
    if (!params.empty() && params[0] == '?') return;  // cursor shown or hidden
    std::vector<int> n;
    std::string p;
    std::istringstream in(params);
    while (std::getline(in, p, ';')) n.push_back(p.empty() ? 0 : std::atoi(p.c_str()));
    if (n.empty()) n.push_back(0);
    switch (final) {
      case 'H':
        row = (n.size() > 0 && n[0] ? n[0] : 1) - 1;
        col = (n.size() > 1 && n[1] ? n[1] : 1) - 1;
        break;
      case 'C': col += n[0] ? n[0] : 1; break;
      case 'B':
        row += n[0] ? n[0] : 1;
        if (row >= pc::kRows) error = "down past the page";
        break;
      case 'r':  // the scroll region back to the whole screen
        if (!params.empty()) error = "a scroll region";
        row = col = 0;
        break;
      case 'X':
        for (int c = col; c < col + (n[0] ? n[0] : 1) && c < pc::kColumns; ++c)
          cells[row][c] = Cell{" ", fg, bg, bold, blink};
        break;
      case 'J':
        for (auto& r : cells)
          for (auto& c : r) c = Cell{" ", fg, bg, bold, blink};
        break;
      case 'm':
        for (int v : n) {
          if (v == 0)
            fg = bg = -1, bold = blink = false;
          else if (v == 1)
            bold = true;
          else if (v == 5)
            blink = true;
          else if (v >= 30 && v <= 37)
            fg = v - 30;
          else if (v >= 90 && v <= 97)
            fg = v - 90 + 8;
          else if (v >= 40 && v <= 47)
            bg = v - 40;
          else
            error = "SGR " + std::to_string(v);
        }
        break;
      default: error = std::string("control ") + final;
    }
  }
};

// With erase of characters, moves right and joined SGR, what the terminal
// shows is still the page, cell for cell, through a run of redraws.
TEST(ScreenWriterErase, TheTerminalShowsThePageThroughChanges) {
  auto caps = ansi_caps(16, true);
  caps->bce = true;
  caps->sgr_combines = true;
  caps->ech = csi_counted('X');
  caps->cuf = csi_counted('C');
  caps->cuf1 = "\x1b[C";
  caps->cud = csi_counted('B');
  caps->nel = "\033E";
  caps->ri = "\x1bM";
  caps->full_screen_region = "\x1b[r";
  WriterState state;
  uint16_t shown_cells[pc::kCells] = {};
  bool valid = false;
  uint8_t cursor_col = 0, cursor_row = 0;
  bool cursor_visible = false;
  Shown shown{shown_cells, &valid, &cursor_col, &cursor_row, &cursor_visible};
  uint16_t page[pc::kCells];
  for (uint16_t& cell : page) cell = Cell(0x1F, ' ');
  ModelTerminal term;
  uint32_t seed = 7;
  auto random = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  const uint8_t attrs[] = {0x1F, 0x7F, 0x1A, 0x7A, 0x30, 0x4C, 0x8E, 0x07};
  const char chars[] = {' ', ' ', ' ', '\0', 'a', 'Z', '1', ',', '.'};
  bool erased = false, moved_by_lines = false;
  for (int round = 0; round < 300; ++round) {
    // Runs of cells in one attribute, mostly blanks, as the screens have;
    // often in rows next to each other, as a highlight moves.
    int runs = 1 + static_cast<int>(random(3));
    int row = static_cast<int>(random(pc::kRows));
    for (int run = 0; run < runs; ++run) {
      if (run > 0) row = random(2) ? (row + 1) % pc::kRows : static_cast<int>(random(pc::kRows));
      int left = static_cast<int>(random(pc::kColumns));
      int length = 1 + static_cast<int>(random(pc::kColumns - left));
      uint8_t attr = attrs[random(sizeof attrs)];
      for (int c = left; c < left + length; ++c)
        page[row * pc::kColumns + c] = Cell(attr, chars[random(sizeof chars)]);
    }
    if (random(40) == 0) valid = false;
    std::string out;
    write_page(*caps, state, shown, backend::Screen{page, 0, 0, false}, out);
    erased |= out.find('X') != std::string::npos;
    moved_by_lines |=
        out.find("\033E") != std::string::npos || out.find("\x1bM") != std::string::npos;
    term.apply(out);
    ASSERT_EQ(term.error, "") << round;
    for (int r = 0; r < pc::kRows; ++r)
      for (int c = 0; c < pc::kColumns; ++c) {
        uint16_t cell = page[r * pc::kColumns + c];
        const ModelTerminal::Cell& t = term.cells[r][c];
        uint8_t ch = static_cast<uint8_t>(cell);
        bool blank = ch == ' ' || ch == 0;
        ASSERT_EQ(t.glyph, blank ? " " : std::string(glyph(*caps, ch)))
            << round << " at " << c << "," << r;
        ASSERT_EQ(t.bg, kAnsiColour[(cell >> 12) & 7]) << round << " at " << c << "," << r;
        if (!blank) {
          ASSERT_EQ(t.fg, kAnsiColour[(cell >> 8) & 7] + ((cell >> 8) & 8)) << round;
          ASSERT_EQ(t.blink, (cell & 0x8000) != 0) << round;
        }
      }
  }
  EXPECT_TRUE(erased) << "the runs of blanks went as erases";
  EXPECT_TRUE(moved_by_lines) << "rows reached by moves a line down or up";
}

TEST(ScreenWriterErase, OnlyWithBackgroundColourErase) {
  for (bool bce : {true, false}) {
    auto caps = ansi_caps(16, true);
    caps->bce = bce;
    caps->ech = csi_counted('X');
    WriterState state;
    uint16_t shown_cells[pc::kCells];
    for (uint16_t& cell : shown_cells) cell = Cell(0x1F, ' ');
    bool valid = true;
    uint8_t cursor_col = 0, cursor_row = 0;
    bool cursor_visible = false;
    uint16_t page[pc::kCells];
    std::memcpy(page, shown_cells, sizeof page);
    for (int c = 1; c < 37; ++c) page[2 * pc::kColumns + c] = Cell(0x7F, c < 6 ? 'x' : ' ');
    std::string out;
    write_page(*caps, state, Shown{shown_cells, &valid, &cursor_col, &cursor_row, &cursor_visible},
               backend::Screen{page, 0, 0, false}, out);
    if (bce)
      EXPECT_EQ(out, "\x1b[3;2H\x1b[0m\x1b[97m\x1b[47mxxxxx\x1b[31X");
    else
      EXPECT_EQ(out, "\x1b[3;2H\x1b[0m\x1b[97m\x1b[47mxxxxx" + std::string(31, ' '));
  }
}

}  // namespace

namespace {

// A highlight bar of two cells moved one row: the row that wants the
// colour in force is written first, and rows next to each other are
// reached by a line down or up where that is shorter than the address.
TEST(ScreenWriterOrder, TheRowWantingTheColourInForceGoesFirst) {
  auto caps = ansi_caps(16, true);
  caps->cuf = csi_counted('C');
  caps->cuf1 = "\x1b[C";
  caps->nel = "\033E";
  caps->ri = "\x1bM";
  constexpr uint8_t kNormal = 0x1F, kBar = 0x7F;
  const struct {
    const char* name;
    int from_row, to_row;
    std::string bytes;
  } cases[] = {
      {"down", 2, 3, "\033E\x1b[CCD\x1b[3;2H\x1b[44mAB"},
      {"up", 3, 2,
       "\x1b[3;2HAB\x1b"
       "E\x1b[C\x1b[44mCD"},
      {"down in the lower rows", 11, 12, "\033E\x1b[CAB\x1bM\r\x1b[C\x1b[44mCD"},
  };
  for (const auto& c : cases) {
    uint16_t shown_cells[pc::kCells], page[pc::kCells];
    for (uint16_t& cell : shown_cells) cell = Cell(kNormal, ' ');
    auto put = [](uint16_t* cells, int row, uint8_t attr) {
      cells[row * pc::kColumns + 1] = Cell(attr, row % 2 ? 'C' : 'A');
      cells[row * pc::kColumns + 2] = Cell(attr, row % 2 ? 'D' : 'B');
    };
    put(shown_cells, c.from_row, kBar);
    put(shown_cells, c.to_row, kNormal);
    std::memcpy(page, shown_cells, sizeof page);
    put(page, c.from_row, kNormal);
    put(page, c.to_row, kBar);
    // As just after the bar was drawn: the cursor behind it, its colour in force.
    WriterState state;
    state.row = c.from_row;
    state.col = 3;
    state.attr = kBar;
    bool valid = true, cursor_visible = false;
    uint8_t cursor_col = 0, cursor_row = 0;
    std::string out;
    write_page(*caps, state, Shown{shown_cells, &valid, &cursor_col, &cursor_row, &cursor_visible},
               backend::Screen{page, 0, 0, false}, out);
    EXPECT_EQ(testing::PrintToString(out), testing::PrintToString(c.bytes)) << c.name;
    EXPECT_EQ(std::memcmp(shown_cells, page, sizeof page), 0) << c.name;
  }
}

}  // namespace
