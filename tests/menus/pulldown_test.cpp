// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/menus/menus.h"
#include "menu/screen/screen.h"
#include "tests/menus/standins.h"

namespace {

using fake::Attr;
using fake::Cell;
using fake::Ch;
using fake::Ended;

// Each action notes its item and the highlight it ran under.
std::vector<std::pair<int, int>> g_ran;
// The pair holds the action's number and MenuItem at the time of the call; equal halves show that
// the highlight was moved before the action ran.
void Action0() {
  g_ran.push_back({0, MenuItem});
}
void Action1() {
  g_ran.push_back({1, MenuItem});
}
void Action2() {
  g_ran.push_back({2, MenuItem});
}
void Action3() {
  g_ran.push_back({3, MenuItem});
}

const MenuAction kActions[4] = {Action0, Action1, Action2, Action3};

// Runs PullDownMenu directly, with recording actions in place of real ones. sel goes in as the
// item to highlight and comes out as an item index or one of MenuLeft, MenuRight and MenuClosed,
// while MenuItem keeps the highlighted item. g_ran is global, so SetUp must empty it before each
// case in a loop.
class PullDownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    g_ran.clear();
  }
  // A menu at (10,3) with four items in a field of 14.
  Ended RunMenu(std::vector<uint16_t> keys, bool stayOpen, uint8_t start = 0) {
    fake::world().Keys.assign(keys.begin(), keys.end());
    sel = start;
    return fake::Run([&] {
      // hot is handed over uninitialised, so the menu has to take the hot characters from the
      // carets in items.
      char hot[4];
      PullDownMenu(10, 3, 14, items, kActions, hot, 4, stayOpen, sel);
    });
  }
  // The highlighted item as the screen shows it: the row whose field is cyan.
  static int HighlightedRow(const fake::Page& page) {
    // -1 means no cyan row and 99 more than one, so neither can equal a valid index. Column 12 is
    // the first column of the field, and the shift drops the letter's own colour.
    int found = -1;
    for (int i = 0; i < 4; i++)
      if ((Attr(page, 12, 4 + i) >> 4) == 3) found = found < 0 ? i : 99;
    return found;
  }
  // A caret marks the next character as hot and is not drawn itself: Sa^ve as shows as Save as,
  // with the hot v at position 2.
  Str items[4] = {"^Open", "Sa^ve as", "^8-bit mode", "^[ brackets"};
  uint8_t sel = 0;
};

TEST_F(PullDownTest, ItemsDrawnWithHotCharactersAndHighlightBar) {
  ASSERT_EQ(RunMenu({}, true, 1), Ended::kWaiting);
  const fake::Page& page = fake::world().LastWait;
  const char* shown[4] = {"Open         ", "Save as      ", "8-bit mode   ", "[ brackets   "};
  const int hotAt[4] = {0, 2, 0, 0};
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    uint8_t bg = i == 1 ? 0x30 : 0x70;
    EXPECT_EQ(fake::Text(page, 12, 4 + i, 13), shown[i]);
    for (int k = 0; k < 13; k++)
      EXPECT_EQ(Attr(page, 12 + k, 4 + i), bg | (k == hotAt[i] ? 11 : 0)) << "column " << k;
    // Nothing beyond the field of Width - 1 columns, nor left of it.
    EXPECT_NE(Attr(page, 25, 4 + i), bg);
    EXPECT_NE(Attr(page, 11, 4 + i), bg);
  }
}

// The text has 26 characters for a field of 13, so it runs from column 12 to 37 without being cut.
TEST_F(PullDownTest, TextLongerThanTheFieldIsWrittenWholeWithoutBlanks) {
  items[0] = "^A very long item text here";
  ASSERT_EQ(RunMenu({}, true), Ended::kWaiting);
  EXPECT_EQ(fake::Text(fake::world().LastWait, 12, 4, 26), "A very long item text here");
}

TEST_F(PullDownTest, ArrowsMoveAndWrap) {
  struct Case {
    uint8_t start;
    std::vector<uint16_t> keys;
    int highlighted;
  };
  const Case cases[] = {
      {0, {fake::kUp}, 3},
      {3, {fake::kDown}, 0},
      {1, {fake::kDown}, 2},
      {2, {fake::kUp}, 1},
      {0, {fake::kDown, fake::kDown}, 2},
      {0, {fake::kUp, fake::kUp}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "start " << int(c.start) << ", " << c.keys.size());
    SetUp();
    ASSERT_EQ(RunMenu(c.keys, true, c.start), Ended::kWaiting);
    EXPECT_EQ(MenuItem, c.highlighted);
    EXPECT_EQ(HighlightedRow(fake::world().LastWait), c.highlighted);
    EXPECT_TRUE(g_ran.empty());
  }
}

// Letters match in either case, other characters exactly: { and 0x18 differ from [ and 8 by 0x20,
// the distance between upper and lower case in ASCII, and must not match. The letter s begins Save
// as, but the caret marks v.
TEST_F(PullDownTest, HotCharactersChooseAndRunInTheSameKeyPress) {
  struct Case {
    uint16_t key;
    int item;  // -1: no match
  };
  const Case cases[] = {
      {Ch('o'), 0},  {Ch('O'), 0},  {Ch('v'), 1},  {Ch('V'), 1},
      {Ch('8'), 2},  {Ch('['), 3},  {Ch('{'), -1}, {0x18, -1},
      {Ch('*'), -1}, {Ch('s'), -1}, {Ch('x'), -1}, {fake::kBackspace, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    SetUp();
    ASSERT_EQ(RunMenu({c.key}, true), Ended::kWaiting);
    if (c.item < 0) {
      EXPECT_TRUE(g_ran.empty());
      EXPECT_EQ(MenuItem, 0);
    } else {
      ASSERT_EQ(g_ran.size(), 1u);
      EXPECT_EQ(g_ran[0], std::make_pair(c.item, c.item)) << "the action sees its own index";
      EXPECT_EQ(HighlightedRow(fake::world().LastWait), c.item);
    }
    EXPECT_EQ(fake::world().ClockWaits, 2) << "one key, then the next wait";
  }
}

TEST_F(PullDownTest, EnterAndSpaceRunTheHighlightedItem) {
  for (uint16_t key : {fake::kEnter, fake::kSpace}) {
    SetUp();
    ASSERT_EQ(RunMenu({fake::kDown, fake::kDown, key}, true), Ended::kWaiting);
    ASSERT_EQ(g_ran.size(), 1u);
    EXPECT_EQ(g_ran[0], std::make_pair(2, 2));
  }
}

TEST_F(PullDownTest, ExtendedKeysOtherThanArrowsDoNothing) {
  // F9 carries the scan code of 'C' and End that of 'O': neither may act as a character.
  for (uint16_t key : {fake::kF1, fake::kF9, fake::kHome, fake::kPgDn, fake::kAltX, fake::kEnd}) {
    SCOPED_TRACE(key);
    SetUp();
    // Esc comes last to prove that the menu was still open after the ignored key; MenuItem stays
    // at the 1 that Down had set.
    ASSERT_EQ(RunMenu({fake::kDown, key, fake::kEsc}, true), Ended::kReturned);
    EXPECT_TRUE(g_ran.empty());
    EXPECT_EQ(MenuItem, 1);
    EXPECT_EQ(sel, MenuClosed);
    EXPECT_FALSE(fake::KeyLeftOver());
  }
}

TEST_F(PullDownTest, StayOpenReturnsOnlyOnLeaveKeys) {
  struct Case {
    uint16_t key;
    uint8_t result;
  };
  const Case cases[] = {{fake::kLeft, MenuLeft},
                        {fake::kRight, MenuRight},
                        {fake::kEsc, MenuClosed},
                        {fake::kTab, MenuClosed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    SetUp();
    // Enter runs item 0, v runs item 1, Down moves on and F1 does nothing; the fifth key ends the
    // call. That makes two actions and five waits.
    ASSERT_EQ(RunMenu({fake::kEnter, Ch('v'), fake::kDown, fake::kF1, c.key}, true),
              Ended::kReturned);
    EXPECT_EQ(sel, c.result);
    EXPECT_EQ(g_ran.size(), 2u);
    EXPECT_EQ(fake::world().ClockWaits, 5);
  }
}

// sel returns the new highlight after an arrow or a hot character, the old one after a key without
// effect, and a leave code after Left, Right, Esc or Tab.
TEST_F(PullDownTest, WithoutStayOpenEveryKeyReturns) {
  struct Case {
    uint8_t start;
    uint16_t key;
    uint8_t result;
    int ran;  // item whose action ran, -1 none
  };
  const Case cases[] = {
      {1, fake::kDown, 2, -1},
      {0, fake::kUp, 3, -1},
      {2, Ch('q'), 2, -1},
      {2, fake::kF1, 2, -1},
      {1, fake::kEnter, 1, 1},
      {3, fake::kSpace, 3, 3},
      {0, Ch('v'), 1, 1},
      {0, fake::kLeft, MenuLeft, -1},
      {0, fake::kRight, MenuRight, -1},
      {2, fake::kEsc, MenuClosed, -1},
      {2, fake::kTab, MenuClosed, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.start) << " key " << c.key);
    SetUp();
    ASSERT_EQ(RunMenu({c.key}, false, c.start), Ended::kReturned);
    EXPECT_EQ(sel, c.result);
    if (c.ran < 0) {
      EXPECT_TRUE(g_ran.empty());
    } else {
      ASSERT_EQ(g_ran.size(), 1u);
      EXPECT_EQ(g_ran[0].first, c.ran);
    }
  }
}

TEST_F(PullDownTest, OwnerLoopKeepsTheHighlightAcrossCalls) {
  fake::world().Keys = {fake::kDown, fake::kDown, Ch('z'), fake::kEsc};
  MenuItem = 0;
  uint8_t result;
  int calls = 0;
  ASSERT_EQ(fake::Run([&] {
              char hot[4];
              do {
                // result must be loaded again before each call, since the call replaces it. It
                // goes from 0 to 1, from 1 to 2, stays 2 for z, and then becomes MenuClosed, which
                // is above 252 and ends the loop after four calls.
                result = MenuItem;
                PullDownMenu(10, 3, 14, items, kActions, hot, 4, false, result);
                calls++;
              } while (result <= 252);
            }),
            Ended::kReturned);
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(MenuItem, 2);
  EXPECT_EQ(result, MenuClosed);
}

TEST_F(PullDownTest, DrawsNoWindowOfItsOwn) {
  fake::Page before = fake::Snapshot();
  ASSERT_EQ(RunMenu({fake::kEsc}, true), Ended::kReturned);
  fake::Page after = fake::Snapshot();
  for (int row = 0; row < 25; row++)
    for (int col = 0; col < 80; col++) {
      // The field spans 13 columns, 12 to 24, in one row per item. Drawing a window around it and
      // putting the screen back is left to the caller.
      bool itemField = row >= 4 && row <= 7 && col >= 12 && col <= 24;
      if (!itemField) {
        EXPECT_EQ(Cell(after, col, row), Cell(before, col, row)) << col << "," << row;
      }
    }
  EXPECT_TRUE(fake::world().Events.empty());
}

}  // namespace
