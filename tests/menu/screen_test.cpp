// SPDX-License-Identifier: GPL-2.0-or-later
// The screen toolkit and the clock texts, on the text page in this process.
#include <gtest/gtest.h>

#include <vector>

#include "menu/screen/clock.h"
#include "menu/screen/screen.h"
#include "platform/pc.h"

namespace {

// Runs the screen routines on the 80 by 25 text page and compares the page, cell by cell, with
// what was there before. A cell is 16 bits, the character in the low byte and the attribute in the
// high byte. The page is shared by the tests, so those that compare it first fill it with a
// pattern and, where they need the old cells, take a snapshot before drawing. The number, date and
// time texts are compared as plain strings and need no page.
uint16_t& Cell(int col, int row) { return pc::text_page()[row * 80 + col]; }

// Every cell distinct, so that a wrong copy shows.
void FillPattern() {
  // The last cell is 0x1000 + 1999 * 7 = 0x46A9, so nothing wraps in 16 bits and no value repeats.
  // The attributes run from 0x10 to 0x46: none is 0, so a shadow shows as a change.
  for (int i = 0; i < 2000; ++i) pc::text_page()[i] = static_cast<uint16_t>(0x1000 + i * 7);
}

std::vector<uint16_t> Snapshot() { return std::vector<uint16_t>(pc::text_page(), pc::text_page() + 2000); }

struct Rect {
  int x1, y1, x2, y2;
};

// For the window (26,10)-(52,12) the right strip is columns 53 and 54 on rows 11 to 13, and the
// bottom strip is row 13 from column 28 to 54. The strips overlap in the corner.
bool InShadow(const Rect& r, int c, int row) {
  bool right = (c == r.x2 + 1 || c == r.x2 + 2) && row >= r.y1 + 1 && row <= r.y2 + 1;
  bool bottom = row == r.y2 + 1 && c >= r.x1 + 2 && c <= r.x2 + 2;
  return right || bottom;
}

TEST(DrawFrame, DrawsTheWindowItsShadowAndNothingElse) {
  // The last window ends at column 77 and row 22, so its shadow just fits, in columns 78 and 79
  // and on row 23.
  const Rect windows[] = {{0, 1, 20, 6}, {26, 10, 52, 12}, {18, 6, 62, 19}, {75, 20, 77, 22}};
  for (const Rect& r : windows) {
    FillPattern();
    std::vector<uint16_t> before = Snapshot();
    DrawFrame(r.x1, r.y1, r.x2, r.y2, 0x4C);
    for (int row = 0; row < 25; ++row)
      for (int c = 0; c < 80; ++c) {
        uint16_t cell = Cell(c, row), old = before[row * 80 + c];
        bool inside = c >= r.x1 && c <= r.x2 && row >= r.y1 && row <= r.y2;
        if (inside) {
          EXPECT_EQ(cell >> 8, 0x4C);
        } else if (InShadow(r, c, row)) {
          EXPECT_EQ(cell, old & 0x00FF) << "shadow keeps the character, attribute 0";
        } else {
          EXPECT_EQ(cell, old) << c << "," << row;
        }
      }
    EXPECT_EQ(Cell(r.x1, r.y1) & 0xFF, 0xC9);
    EXPECT_EQ(Cell(r.x2, r.y1) & 0xFF, 0xBB);
    EXPECT_EQ(Cell(r.x1, r.y2) & 0xFF, 0xC8);
    EXPECT_EQ(Cell(r.x2, r.y2) & 0xFF, 0xBC);
    EXPECT_EQ(Cell(r.x1 + 1, r.y1) & 0xFF, 0xCD);
    EXPECT_EQ(Cell(r.x1, r.y1 + 1) & 0xFF, 0xBA);
    EXPECT_EQ(Cell(r.x1 + 1, r.y1 + 1), 0x4C00) << "the inside is character 0, not a blank";
  }
}

TEST(DrawFrame, WindowsTouchingColumn79OrRow23HaveNoShadow) {
  // One window touches both limits, one only column 79 and one only row 23, so either limit alone
  // must drop the whole shadow, not just the strip that lacks room.
  const Rect windows[] = {{0, 1, 79, 23}, {10, 5, 79, 10}, {10, 20, 30, 23}};
  for (const Rect& r : windows) {
    FillPattern();
    std::vector<uint16_t> before = Snapshot();
    DrawFrame(r.x1, r.y1, r.x2, r.y2, 0x1F);
    for (int row = 0; row < 25; ++row)
      for (int c = 0; c < 80; ++c)
        if (!(c >= r.x1 && c <= r.x2 && row >= r.y1 && row <= r.y2)) {
          EXPECT_EQ(Cell(c, row), before[row * 80 + c]) << c << "," << row;
        }
  }
}

TEST(SaveRect, RestoreGivesBackTheScreenUnderAWindowAndItsShadow) {
  FillPattern();
  std::vector<uint16_t> before = Snapshot();
  // The saved area is two columns wider and one row taller than the window, to take in the shadow:
  // columns 18 to 64 are 47, rows 6 to 20 are 15, and 47 * 15 = 705 cells.
  ScreenCell saved[705];
  SaveRect(18, 6, 64, 20, saved, 705);
  DrawFrame(18, 6, 62, 19, 0x3F);
  RestoreRect(18, 6, 64, 20, saved, 705);
  EXPECT_EQ(Snapshot(), before);
  // Row by row: the cell of column c, row r is element (r - y1) * width + (c - x1).
  EXPECT_EQ(saved[(7 - 6) * 47 + (20 - 18)], before[7 * 80 + 20]);
}

TEST(SaveRect, AnEmptyRectangleCopiesNothing) {
  FillPattern();
  ScreenCell saved[4] = {1, 2, 3, 4};
  // A right edge one less than the left gives a width of 0. The buffer holds 1 to 4 beforehand, so
  // a stored pattern cell would show in its first element.
  SaveRect(10, 5, 9, 5, saved, 4);
  RestoreRect(10, 5, 9, 5, saved, 4);
  EXPECT_EQ(saved[0], 1);
}

TEST(PaintDesktop, FillsEveryCellWithTheShade) {
  FillPattern();
  PaintDesktop();
  // ASSERT stops at the first wrong cell instead of reporting up to 2000 of them.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(pc::text_page()[i], 0x71B0) << i;
}

TEST(Cursor, HideAndShowSetTheScanLines) {
  uint8_t start, end;
  HideCursor();
  pc::get_cursor_type(start, end);
  EXPECT_EQ(start, 0x20);
  EXPECT_EQ(end, 0x20);
  ShowCursor();
  pc::get_cursor_type(start, end);
  EXPECT_EQ(start, 6);
  EXPECT_EQ(end, 7);
}

TEST(Texts, SpacesAndNumStr) {
  EXPECT_EQ(Spaces(0), "");
  EXPECT_EQ(Spaces(3), "   ");
  // The length is capped at 255 characters, however many are asked for.
  EXPECT_EQ(Spaces(300).size(), 255);
  const struct {
    // The last two cases are the ends of the signed 32-bit range.
    int64_t value;
    const char* text;
  } cases[] = {{0, "0"}, {7, "7"}, {-1, "-1"}, {1000000, "1000000"},
               {2147483647, "2147483647"}, {-2147483648LL, "-2147483648"}};
  for (const auto& c : cases) EXPECT_EQ(NumStr(c.value), c.text) << c.value;
}

TEST(ClockTexts, DaySuffixes) {
  const struct {
    int day;
    // Days 11 to 13 take "th" although they end in 1, 2 and 3, while 21 to 23 and 31 follow their
    // last digit again.
    const char* text;
  } cases[] = {{1, "1st of May, 1995"},   {2, "2nd of May, 1995"},   {3, "3rd of May, 1995"},
               {4, "4th of May, 1995"},   {11, "11th of May, 1995"}, {12, "12th of May, 1995"},
               {13, "13th of May, 1995"}, {21, "21st of May, 1995"}, {22, "22nd of May, 1995"},
               {23, "23rd of May, 1995"}, {30, "30th of May, 1995"}, {31, "31st of May, 1995"}};
  for (const auto& c : cases) EXPECT_EQ(DateText(1995, 5, c.day), c.text) << c.day;
  EXPECT_EQ(DateText(1995, 9, 23), "23rd of September, 1995");
  EXPECT_EQ(DateText(1996, 3, 2), "2nd of March, 1996");
}

TEST(ClockTexts, TimesOfDay) {
  const struct {
    int h, m, s;
    // Hours 0 to 12 stay as they are and take "a"; from 13 on, 12 is taken off and the letter is
    // "p", so 21:30:00 gives 9:30:00p. Minutes and seconds have two digits, the hour no leading
    // zero.
    const char* text;
  } cases[] = {{0, 5, 9, "0:05:09a"},   {9, 5, 7, "9:05:07a"},  {12, 0, 0, "12:00:00a"},
               {13, 0, 0, "1:00:00p"},  {21, 30, 0, "9:30:00p"}, {23, 59, 59, "11:59:59p"},
               {10, 10, 10, "10:10:10a"}};
  for (const auto& c : cases) EXPECT_EQ(TimeText(c.h, c.m, c.s), c.text) << c.text;
}

}  // namespace
