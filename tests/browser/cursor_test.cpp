// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "menu/browser/browser.h"
#include "test_list.h"

namespace {

// An enumerator's value is its index in kKeyNames, so kPgUp, 4, prints as PgUp: a key added here
// needs its name at the same place there, and a case in Press.
enum Key { kUp, kDown, kLeft, kRight, kPgUp, kPgDn, kHome, kEnd };
const char* const kKeyNames[] = {"Up", "Down", "Left", "Right", "PgUp", "PgDn", "Home", "End"};

// The cursor functions take no arguments: they work on the CursorIndex and TopIndex that a test
// sets beforehand and reads afterwards.
void Press(Key key) {
  switch (key) {
    case kUp:
      CursorUp();
      break;
    case kDown:
      CursorDown();
      break;
    case kLeft:
      CursorLeft();
      break;
    case kRight:
      CursorRight();
      break;
    case kPgUp:
      CursorPageUp();
      break;
    case kPgDn:
      CursorPageDown();
      break;
    case kHome:
      CursorHome();
      break;
    case kEnd:
      CursorEnd();
      break;
  }
}

// Indexes count from 0, and top is the list index in the page's first slot. The page holds two
// columns of 21, so a position is valid while top <= cursor <= top + 41.
struct KeyCase {
  Key key;
  uint32_t last;  // LastIndex of the list
  uint32_t cursor, top;
  uint32_t cursor_after, top_after;
};

// Left and Right move by 21, the page keys by 42, clipped to the list. Page Down from 10/0 of 45
// would reach 52, so it stops on 45, yet the top still goes to 42. End scrolls no further than it
// must: 100 - 41 = 59.
TEST(CursorKeys, MoveTheHighlightAndScrollThePage) {
  const KeyCase cases[] = {
      {kUp, 10, 5, 0, 4, 0},         {kUp, 10, 0, 0, 0, 0},
      {kUp, 100, 42, 42, 41, 41},    {kDown, 10, 5, 0, 6, 0},
      {kDown, 10, 10, 0, 10, 0},   // the last entry stays
      {kDown, 100, 41, 0, 42, 1},  // the 42nd entry of the page scrolls by one
      {kDown, 100, 40, 0, 41, 0},    {kLeft, 100, 25, 0, 4, 0},
      {kLeft, 100, 10, 5, 0, 0},     {kLeft, 100, 30, 21, 9, 0},
      {kLeft, 100, 50, 42, 29, 21},  {kLeft, 100, 20, 0, 0, 0},
      {kLeft, 100, 21, 0, 0, 0},     {kRight, 100, 5, 0, 26, 0},
      {kRight, 100, 25, 0, 46, 21},  // column 2 of a long list: on by one column, same row
      {kRight, 10, 5, 0, 10, 0},     {kRight, 20, 5, 0, 20, 0},
      {kRight, 25, 10, 0, 25, 0},  // the last page stops on the last entry
      {kRight, 25, 4, 0, 25, 0},     {kRight, 100, 90, 60, 100, 60},
      {kRight, 62, 41, 0, 62, 21},   {kPgUp, 100, 50, 42, 8, 0},
      {kPgUp, 100, 45, 10, 3, 0},    {kPgUp, 200, 100, 84, 58, 42},
      {kPgUp, 100, 41, 0, 0, 0},     {kPgDn, 45, 10, 0, 45, 42},
      {kPgDn, 100, 0, 0, 42, 42},    {kPgDn, 30, 10, 0, 30, 0},
      {kPgDn, 200, 60, 42, 102, 84}, {kPgDn, 83, 41, 0, 83, 42},
      {kHome, 100, 70, 50, 0, 0},    {kHome, 10, 0, 0, 0, 0},
      {kEnd, 100, 5, 0, 100, 59},  // the last entry at the foot of column 2
      {kEnd, 30, 5, 0, 30, 0},       // already on the page: the page stays
      {kEnd, 100, 80, 60, 100, 60},  {kEnd, 0, 0, 0, 0, 0},
      {kEnd, 199999, 3, 0, 199999, 199958},
  };
  for (const KeyCase& c : cases) {
    TestList list(Files(static_cast<int>(c.last) + 1));
    CursorIndex = c.cursor;
    TopIndex = c.top;
    Press(c.key);
    std::string where = std::string(kKeyNames[c.key]) + " from " + std::to_string(c.cursor) + "/" +
                        std::to_string(c.top) + " of " + std::to_string(c.last);
    EXPECT_EQ(CursorIndex, c.cursor_after) << where;
    EXPECT_EQ(TopIndex, c.top_after) << where;
  }
}

// Every key from every reachable position keeps the view invariant.
TEST(CursorKeys, KeepTheHighlightOnThePageAndOnTheList) {
  for (uint32_t last : {0u, 1u, 20u, 21u, 41u, 42u, 45u, 84u, 130u}) {
    TestList list(Files(static_cast<int>(last) + 1));
    for (uint32_t cursor = 0; cursor <= last; cursor++) {
      // The lowest top that still shows the cursor puts it in slot 41: cursor 45 allows tops 4 to
      // 45, and cursors up to 41 start from top 0.
      for (uint32_t top = cursor >= 41 ? cursor - 41 : 0; top <= cursor; top++) {
        for (Key key : {kUp, kDown, kLeft, kRight, kPgUp, kPgDn, kHome, kEnd}) {
          CursorIndex = cursor;
          TopIndex = top;
          Press(key);
          ASSERT_LE(TopIndex, CursorIndex) << kKeyNames[key] << " " << cursor << "/" << top;
          ASSERT_LE(CursorIndex, TopIndex + 41) << kKeyNames[key] << " " << cursor << "/" << top;
          ASSERT_LE(CursorIndex, last) << kKeyNames[key] << " " << cursor << "/" << top;
        }
      }
    }
  }
}

// 65535 is the largest 16-bit value, so one step down would give 0 in a narrower index. The two
// Page Ups cross back: 65578, 65536, 65494.
TEST(CursorKeys, IndexesPastSixteenBitsDoNotWrap) {
  TestList list(Files(70000));
  CursorIndex = 65535;
  TopIndex = 65500;
  CursorDown();
  EXPECT_EQ(CursorIndex, 65536u);
  EXPECT_EQ(TopIndex, 65500u);
  CursorPageDown();
  EXPECT_EQ(CursorIndex, 65578u);
  EXPECT_EQ(TopIndex, 65542u);
  CursorPageUp();
  CursorPageUp();
  EXPECT_EQ(CursorIndex, 65494u);
  EXPECT_EQ(TopIndex, 65458u);
}

TEST(LastIndex, CountsEntriesBehindTheHead) {
  // The head is index 0, so n entries end at n - 1; with 65537 that is 65536, which sixteen bits
  // would turn into 0.
  for (int n : {1, 2, 43, 65537}) {
    TestList list(Files(n));
    EXPECT_EQ(LastIndex(list.head()), static_cast<uint32_t>(n - 1));
    EXPECT_EQ(EntryAt(list.head(), static_cast<uint32_t>(n - 1))->Name.view(),
              "F" + std::to_string(n - 1));
  }
}

}  // namespace
