// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/core/state.h"
#include "menu/menus/menus.h"
#include "tests/menus/standins.h"

namespace {

using fake::Attr;
using fake::Cell;
using fake::Ch;
using fake::Ended;

// Drives the File menu, its About box and the help screen against a simulated text screen and
// keyboard. SetUp resets the shared world and draws the menu bar, so a test that loops over cases
// calls it again to start each case fresh. RunFileMenu loads a key list and runs FileMenu until it
// returns, quits or waits with no key left; in that last case LastWait holds the screen to
// inspect. Happened searches the event log, and ExpectSame compares two whole pages.
class FileMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    DrawMenuBar();
  }
  Ended RunFileMenu(std::vector<uint16_t> keys) {
    fake::world().Keys.assign(keys.begin(), keys.end());
    // 77 is none of the results the tests expect (0, 2 or 3), so a FileMenu that left next
    // unwritten would be noticed.
    next = 77;
    return fake::Run([&] { FileMenu(next); });
  }
  static bool Happened(const std::string& event) {
    for (const std::string& e : fake::world().Events)
      if (e == event) return true;
    return false;
  }
  static void ExpectSame(const fake::Page& a, const fake::Page& b) {
    for (int row = 0; row < 25; row++)
      for (int col = 0; col < 80; col++)
        ASSERT_EQ(Cell(a, col, row), Cell(b, col, row)) << "column " << col << ", row " << row;
  }
  uint8_t next = 0;
};

TEST_F(FileMenuTest, OpensWithItsItemsAndTheFirstHighlighted) {
  ASSERT_EQ(RunFileMenu({}), Ended::kWaiting);
  EXPECT_EQ(fake::world().Events.at(0), "DrawWindow 0 1 20 6 78");
  const fake::Page& page = fake::world().LastWait;
  const char* lines[4] = {"About VORK       ", "File mask        ", "Change directory ",
                          "Exeunt --   Alt-X"};
  const int hot[4] = {0, 0, 0, 1};
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fake::Text(page, 2, 2 + i, 17), lines[i]);
    uint8_t bg = i == 0 ? 0x30 : 0x70;
    // Setting the low bits to 11 marks the hot letter: 0x3B in the highlighted row and 0x7B
    // elsewhere, against 0x30 and 0x70 for the remaining characters.
    for (int k = 0; k < 17; k++) EXPECT_EQ(Attr(page, 2 + k, 2 + i), bg | (k == hot[i] ? 11 : 0));
    EXPECT_EQ(Attr(page, 19, 2 + i), 0x78) << "the field stops before the border";
  }
}

TEST_F(FileMenuTest, LeavingRestoresTheAreaAndNamesTheNeighbour) {
  struct Case {
    uint16_t key;
    uint8_t next;
    int lit;  // the title left highlighted
  };
  const Case cases[] = {
      {fake::kLeft, 3, 3}, {fake::kRight, 2, 2}, {fake::kEsc, 0, 0}, {fake::kTab, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    SetUp();
    fake::Page before = fake::Snapshot();
    // Down and F1 come first so that the menu has redrawn its highlight and passed over a key it
    // ignores before it must put the area back.
    ASSERT_EQ(RunFileMenu({fake::kDown, fake::kF1, c.key}), Ended::kReturned);
    EXPECT_EQ(next, c.next);
    EXPECT_FALSE(fake::world().BufferOverrun);
    fake::Page after = fake::Snapshot();
    for (int row = 1; row < 25; row++)
      for (int col = 0; col < 80; col++)
        ASSERT_EQ(Cell(after, col, row), Cell(before, col, row)) << col << "," << row;
    // Columns 17 and 8 hold the first letters of Advanced Options and Options. After Left the
    // former is 0x03 and the latter 0x79; after Esc or Tab both are 0x79.
    EXPECT_EQ(Attr(after, 17, 0), c.lit == 3 ? 0x03 : 0x79);
    EXPECT_EQ(Attr(after, 8, 0), c.lit == 2 ? 0x03 : 0x79);
  }
}

// An item is recognised by the window it opens, since the keys run out inside that window and the
// run ends waiting. Up twice from item 0 wraps to 3 and then reaches 2, so Enter there opens the
// same window as c.
TEST_F(FileMenuTest, HotLettersAndEnterRunTheItems) {
  struct Case {
    std::vector<uint16_t> keys;
    const char* event;
  };
  const Case cases[] = {
      {{Ch('a')}, "DrawWindow 25 7 55 17 31"},
      {{Ch('A')}, "DrawWindow 25 7 55 17 31"},
      {{fake::kEnter}, "DrawWindow 25 7 55 17 31"},
      {{Ch('f')}, "DrawWindow 23 7 49 9 4C"},
      {{Ch('F')}, "DrawWindow 23 7 49 9 4C"},
      {{fake::kDown, fake::kSpace}, "DrawWindow 23 7 49 9 4C"},
      {{Ch('c')}, "DrawWindow 13 8 69 10 4C"},
      {{Ch('C')}, "DrawWindow 13 8 69 10 4C"},
      {{fake::kUp, fake::kUp, fake::kEnter}, "DrawWindow 13 8 69 10 4C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    SetUp();
    ASSERT_EQ(RunFileMenu(c.keys), Ended::kWaiting);
    EXPECT_TRUE(Happened(c.event));
  }
}

// Up from the first item wraps to item 3, so Enter quits just as x and X do. MenuItem shows 3
// afterwards because the highlight moves before the item runs.
TEST_F(FileMenuTest, ExeuntQuits) {
  for (std::vector<uint16_t> keys :
       {std::vector<uint16_t>{Ch('x')}, {Ch('X')}, {fake::kUp, fake::kEnter}}) {
    SetUp();
    EXPECT_EQ(RunFileMenu(keys), Ended::kQuit);
    EXPECT_EQ(MenuItem, 3);
  }
}

TEST_F(FileMenuTest, AboutBoxContents) {
  ASSERT_EQ(RunFileMenu({Ch('a')}), Ended::kWaiting);
  const fake::Page& page = fake::world().LastWait;
  struct Line {
    int col, row, len, blanks;
  };
  const Line lines[] = {
      {26, 9, 29, 0}, {27, 10, 24, 5}, {27, 13, 22, 5}, {27, 14, 21, 6}, {27, 16, 21, 5}};
  for (const Line& l : lines) {
    SCOPED_TRACE(l.row);
    std::string text = fake::Text(page, l.col, l.row, l.len);
    EXPECT_EQ(text.find_first_not_of(' '), static_cast<size_t>(l.blanks)) << text;
    EXPECT_NE(text.back(), ' ') << "the line fills its length";
    for (int k = 0; k < l.len; k++) EXPECT_EQ(Attr(page, l.col + k, l.row), 0x3F);
    // The cell just after the text must have the box's 0x31 again; for the first line that is
    // column 26 + 29 = 55, the box's right edge.
    EXPECT_EQ(Attr(page, l.col + l.len, l.row), 0x31) << "nothing past its length";
  }
  std::string title = fake::Text(page, 26, 9, 29);
  for (const char* part : {"VORK", "1.00", "1995"}) EXPECT_NE(title.find(part), std::string::npos);
  EXPECT_EQ(fake::world().ClockWaits, 2);
}

TEST_F(FileMenuTest, AboutBoxClosesOnAnyKeyBackToTheSameItem) {
  for (uint16_t key :
       {Ch('q'), fake::kEnter, fake::kEsc, fake::kUp, fake::kLeft, fake::kF1, fake::kF9}) {
    SCOPED_TRACE(key);
    SetUp();
    fake::world().Keys = {};
    ASSERT_EQ(RunFileMenu({}), Ended::kWaiting);
    fake::Page menuOpen = fake::world().LastWait;
    SetUp();
    ASSERT_EQ(RunFileMenu({Ch('a'), key}), Ended::kWaiting);
    // A key such as F9 must be consumed whole, or its remainder would act on the menu underneath.
    EXPECT_FALSE(fake::KeyLeftOver());
    EXPECT_FALSE(fake::world().BufferOverrun);
    ExpectSame(fake::world().LastWait, menuOpen);
    EXPECT_EQ(MenuItem, 0);
    EXPECT_EQ(fake::world().Events.size(), 2u) << "only the menu and the box opened";
  }
}

TEST_F(FileMenuTest, AboutBoxRestoresItsShadow) {
  fake::Page before = fake::Snapshot();
  fake::world().Keys = {fake::kF9};
  ASSERT_EQ(fake::Run(AboutBox), Ended::kReturned);
  EXPECT_FALSE(fake::KeyLeftOver());
  ExpectSame(fake::Snapshot(), before);
}

// Positions count from 1, as on the console; the test subtracts 1 because the page is indexed from
// 0. The pieces of a line follow one another without gaps, each with its own attribute.
struct HelpLine {
  int line;  // console line
  int col;   // console column of the first piece
  std::vector<std::pair<const char*, uint8_t>> pieces;
};

TEST_F(FileMenuTest, HelpScreenTextsAndColours) {
  const uint8_t K = 0x3B, T = 0x3F, N = 0x38, B = 0x30;
  const HelpLine lines[] = {
      {7, 35, {{"- H E L P -", B}}},
      {8, 20, {{"ALT", K}, {" -    (", T}, {"F", K}, {")ile menu", T}}},
      {9, 20, {{"         (", T}, {"O", K}, {")ptions menu", T}}},
      {10, 20, {{"         (", T}, {"A", K}, {")dvanced options menu", T}}},
      {11, 20, {{"         (", T}, {"X", K}, {")it VORK", T}}},
      {12, 20, {{"-", T}, {"F3", K}, {" shows/hides the file's host name", T}}},
      {13, 20, {{"-", T}, {"Tab", K}, {" activates the menu bar", T}}},
      {14, 20, {{"-", T}, {"Space", K}, {" tags a file ", T}}},
      {15, 20, {{" (files can be tagged up to 3 times each.", N}}},
      {16, 20, {{" #'s to the right represent playing order)", N}}},
      {17, 20, {{"-", T}, {"Backspace", K}, {" untags a file", T}}},
      {18, 20, {{"-", T}, {"Enter", K}, {" plays tagged/highlighted file", T}}},
      {19,
       20,
       {{"-", T},
        {"Arrow Keys", K},
        {"/", T},
        {"PgUp", K},
        {"/", T},
        {"PgDn", K},
        {"... do as they should", T}}},
  };
  fake::world().Keys = {};
  ASSERT_EQ(fake::Run(HelpScreen), Ended::kWaiting);
  const fake::Page& page = fake::world().LastWait;
  EXPECT_EQ(fake::world().Events.at(0), "DrawWindow 18 6 62 19 3F");
  for (const HelpLine& l : lines) {
    SCOPED_TRACE(l.line);
    int col = l.col - 1;
    for (const auto& [text, attr] : l.pieces) {
      std::string s(text);
      EXPECT_EQ(fake::Text(page, col, l.line - 1, static_cast<int>(s.size())), s);
      for (size_t k = 0; k < s.size(); k++) EXPECT_EQ(Attr(page, col + k, l.line - 1), attr);
      col += static_cast<int>(s.size());
    }
    // col is now one past the last character. The longest lines hold 42 characters from column 19,
    // which gives 19 + 42 = 61 and just meets the limit.
    EXPECT_LE(col, 61) << "one blank column before the right border";
  }
}

// F1 and Alt-X are in the list to show that they merely close the screen, and the single clock
// wait shows that one key is enough.
TEST_F(FileMenuTest, HelpScreenClosesOnAnyKeyAndRestoresEverything) {
  for (uint16_t key :
       {Ch('h'), fake::kEsc, fake::kEnter, fake::kDown, fake::kF1, fake::kF9, fake::kAltX}) {
    SCOPED_TRACE(key);
    SetUp();
    fake::Page before = fake::Snapshot();
    fake::world().Keys = {key};
    ASSERT_EQ(fake::Run(HelpScreen), Ended::kReturned);
    EXPECT_FALSE(fake::KeyLeftOver());
    EXPECT_FALSE(fake::world().BufferOverrun);
    EXPECT_EQ(fake::world().ClockWaits, 1);
    ExpectSame(fake::Snapshot(), before);
  }
}

}  // namespace
