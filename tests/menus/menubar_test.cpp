// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "menu/menus/menus.h"
#include "tests/menus/standins.h"

namespace {

using fake::Attr;
using fake::Cell;

// Checks the menu bar and the status line of a simulated screen cell by cell. The tests snapshot
// the page after drawing, and those for the two drawing functions also compare a neighbouring row
// with an earlier snapshot to catch stray writes. The low byte of a cell is its character and the
// high byte its attribute. NormalBarAttr gives the unlit colours of the bar, which the highlight
// test reuses for the titles that must stay or become normal again.
class MenuBarTest : public ::testing::Test {
 protected:
  void SetUp() override { fake::Reset(); }
};

// The attribute each column of the bar has when no title is lit.
uint8_t NormalBarAttr(int col) {
  // These are the first letters of File, Options and Advanced Options. The blank inside the last
  // title, column 25, counts as part of it and gets 0x70, while the gaps between titles get 0x71.
  if (col == 2 || col == 8 || col == 17) return 0x79;
  if ((col >= 3 && col <= 5) || (col >= 9 && col <= 14) || (col >= 18 && col <= 32)) return 0x70;
  return 0x71;
}

TEST_F(MenuBarTest, BarRowCellByCell) {
  fake::Page before = fake::Snapshot();
  DrawMenuBar();
  fake::Page page = fake::Snapshot();
  const std::string expected =
      std::string("  File  Options  Advanced Options") + std::string(80 - 33, ' ');
  for (int col = 0; col < 80; col++) {
    SCOPED_TRACE(col);
    EXPECT_EQ(Cell(page, col, 0) & 0xFF, static_cast<uint8_t>(expected[col]));
    EXPECT_EQ(Attr(page, col, 0), NormalBarAttr(col));
  }
  for (int col = 0; col < 80; col++) EXPECT_EQ(Cell(page, col, 1), Cell(before, col, 1));
}

TEST_F(MenuBarTest, StatusLineCellByCellKeepsTheAttributesItFinds) {
  fake::Page before = fake::Snapshot();
  DrawStatusLine();
  fake::Page page = fake::Snapshot();
  struct Emblem {
    uint8_t ch, attr;
  };
  const Emblem emblem[10] = {{0xC4, 0x70}, {0xCD, 0x78}, {0xFE, 0x7F}, {'V', 0x7A},  {'O', 0x79},
                             {'R', 0x7E},  {'K', 0x79},  {0xFE, 0x7F}, {0xCD, 0x78}, {0xC4, 0x70}};
  for (int col = 0; col < 10; col++) {
    SCOPED_TRACE(col);
    EXPECT_EQ(Cell(page, col, 24), emblem[col].attr << 8 | emblem[col].ch);
  }
  // The credit: 25 printable characters, dark grey on light grey.
  for (int col = 11; col < 36; col++) {
    SCOPED_TRACE(col);
    uint8_t ch = Cell(page, col, 24) & 0xFF;
    EXPECT_GE(ch, 0x20);
    EXPECT_LT(ch, 0x7F);
    EXPECT_EQ(Attr(page, col, 24), 0x78);
  }
  EXPECT_NE(fake::Text(page, 11, 24, 25).find("VORK"), std::string::npos);
  // Here the status line writes character 0 under the attribute already there, so a cell 0x7120
  // would become 0x7100.
  for (int col : {10, 36, 37, 50, 79}) {
    SCOPED_TRACE(col);
    EXPECT_EQ(Cell(page, col, 24), Cell(before, col, 24) & 0xFF00) << "character 0, attribute kept";
  }
  for (int col = 0; col < 80; col++) EXPECT_EQ(Cell(page, col, 23), Cell(before, col, 23));
}

TEST_F(MenuBarTest, HighlightRecoloursOneTitleAndNoCharacters) {
  for (int n = 0; n <= 3; n++) {
    SCOPED_TRACE(n);
    fake::Reset();
    DrawMenuBar();
    // For n = 0 Options is lit first and must go back to its normal colours; for 1 to 3 the bar
    // starts with nothing lit.
    HighlightMenuTitle(static_cast<uint8_t>(n == 0 ? 2 : 0));  // a previous state to undo
    HighlightMenuTitle(static_cast<uint8_t>(n));
    fake::Page page = fake::Snapshot();
    const int first[4] = {0, 2, 8, 17}, last[4] = {0, 5, 14, 32};
    for (int col = 0; col < 80; col++) {
      SCOPED_TRACE(col);
      bool lit = n != 0 && col >= first[n] && col <= last[n];
      EXPECT_EQ(Attr(page, col, 0), lit ? 0x03 : NormalBarAttr(col));
    }
    EXPECT_EQ(fake::Text(page, 0, 0, 33), "  File  Options  Advanced Options");
  }
}

}  // namespace
