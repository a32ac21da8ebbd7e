// SPDX-License-Identifier: GPL-2.0-or-later
// The menus in the real program, headless: the bar, the three pull-down
// menus and their chain, the bar mode, the About box and the help screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/headless.h"

namespace {

using vt::Frame;
using vt::Options;
using vt::Result;
using vt::RunHeadless;
using vt::TempTree;

// Runs the real program without a display, feeding it a script of key names and checking the
// screen frames it leaves. Home supplies a temporary directory with a configuration file; run
// hands a script to the program there, and at returns the last frame of a script that did not end
// the program. The free functions read one fact from a frame, such as the lit title or the open
// window. Several tests take a reference frame first, often the list at start-up, and require the
// screen to match it after menus have closed.
struct Home {
  TempTree tree;
  explicit Home(const std::string& windows = "0") {
    tree.file("VORK.CFG", "C:\\\r\n\r\nDMP.EXE\r\n" + windows + "\r\n");
  }
  Result run(const std::string& keys) const {
    Options o;
    o.keys = keys;
    o.cwd = tree.path();
    return RunHeadless(o);
  }
  // The screen at the last key wait, the script having run out there.
  Frame at(const std::string& keys) const {
    Result r = run(keys);
    // script_ended is true when the program was still running at the end of the script, so scripts
    // meant to quit go through run and not at. The expectation does not stop the test, hence the
    // blank frame when there is none to return.
    EXPECT_TRUE(r.script_ended) << keys << ": exit " << r.exit_code << " " << r.stderr_text;
    return r.frames.empty() ? Frame() : r.last();
  }
};

// 0: no title lit, 1 to 3 the one lit, -1 more than one.
int LitTitle(const Frame& f) {
  int lit = 0;
  const int first[4] = {0, 2, 8, 17};
  for (int n = 1; n <= 3; n++)
    if (f.attr(first[n], 0) == 0x03) lit = lit ? -1 : n;
  return lit;
}

// The File menu's highlighted item (0 to 3) as the screen shows it, -1 if none, -2 if closed.
int FileMenuItem(const Frame& f) {
  if (f.text(2, 2, 10) != "About VORK" && f.text(2, 2, 10).find("About") == std::string::npos)
    return -2;
  int found = -1;
  // Column 5 lies inside the text field, columns 2 to 18, so its high nibble is 3 in the
  // highlighted row whatever the letter's colour.
  for (int i = 0; i < 4; i++)
    if ((f.attr(5, 2 + i) >> 4) == 3) found = i;
  return found;
}

bool AboutShown(const Frame& f) {
  return f.attr(26, 9) == 0x3F && f.attr(25, 7) == 0x31;
}
bool HelpShown(const Frame& f) {
  return f.text(34, 6, 11) == "- H E L P -";
}

::testing::AssertionResult SameScreen(const Frame& a, const Frame& b, int fromRow = 0) {
  // fromRow = 1 leaves out the bar, whose lit title may differ while the rest must match. The
  // first difference ends the search and is reported in hexadecimal.
  for (int row = fromRow; row < 25; row++)
    for (int col = 0; col < 80; col++)
      if (a.cell(col, row) != b.cell(col, row))
        return ::testing::AssertionFailure()
               << "differs at column " << col << ", row " << row << std::hex << ": "
               << a.cell(col, row) << " vs " << b.cell(col, row);
  return ::testing::AssertionSuccess();
}

TEST(MenuBarScreen, BarAndStatusLineAtStartUp) {
  Home home;
  Frame f = home.at("");
  const std::string bar = "  File  Options  Advanced Options";
  for (int col = 0; col < 44; col++) {
    SCOPED_TRACE(col);
    EXPECT_EQ(f.ch(col, 0), col < 33 ? static_cast<uint8_t>(bar[col]) : ' ');
    uint8_t attr = 0x71;
    if (col == 2 || col == 8 || col == 17)
      attr = 0x79;
    else if ((col >= 3 && col <= 5) || (col >= 9 && col <= 14) || (col >= 18 && col <= 32))
      attr = 0x70;
    EXPECT_EQ(f.attr(col, 0), attr);
  }
  // The high byte is the attribute and the low byte the character: 0x7A56 is V in 0x7A.
  const uint16_t emblem[10] = {0x70C4, 0x78CD, 0x7FFE, 0x7A56, 0x794F,
                               0x7E52, 0x794B, 0x7FFE, 0x78CD, 0x70C4};
  for (int col = 0; col < 10; col++) EXPECT_EQ(f.cell(col, 24), emblem[col]) << col;
  EXPECT_EQ(f.cell(10, 24), 0x7100);
  for (int col = 11; col < 36; col++) {
    EXPECT_EQ(f.attr(col, 24), 0x78) << col;
    EXPECT_NE(f.ch(col, 24), 0) << col;
  }
  for (int col = 36; col < 41; col++) EXPECT_EQ(f.cell(col, 24), 0x7100) << col;
}

TEST(PullDownScreen, ArrowsWrapAroundTheFileMenu) {
  Home home;
  struct Case {
    const char* keys;
    int item;
  };
  const Case cases[] = {{"Alt-F", 0},
                        {"Alt-F Up", 3},
                        {"Alt-F Up Down", 0},
                        {"Alt-F Down Down", 2},
                        {"Alt-F Up Up Up Up", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Frame f = home.at(c.keys);
    EXPECT_EQ(FileMenuItem(f), c.item);
    EXPECT_EQ(LitTitle(f), 1);
  }
}

TEST(PullDownScreen, HotLettersInEitherCaseRunTheirItemAtOnce) {
  Home home;
  for (const char* keys : {"Alt-F a", "Alt-F A", "Alt-F Down Down Enter", "Alt-F Space"}) {
    SCOPED_TRACE(keys);
    Frame f = home.at(keys);
    // Of these scripts, the one with Down leads to Change directory, and the others run the first
    // item, the About box.
    if (std::string(keys).find("Down") == std::string::npos) {
      EXPECT_TRUE(AboutShown(f));
    } else {
      EXPECT_EQ(f.text(20, 8, 22), " Please input new dir ");
    }
  }
  for (const char* keys : {"Alt-F x", "Alt-F X", "Alt-F Up Enter"}) {
    SCOPED_TRACE(keys);
    Result r = home.run(keys);
    // Quitting shows as exit code 1 with the script not ended.
    EXPECT_FALSE(r.script_ended);
    EXPECT_EQ(r.exit_code, 1);
  }
}

TEST(PullDownScreen, ExtendedKeysOtherThanArrowsDoNothingInAMenu) {
  Home home;
  // Down has moved off the first item, so a key that reset the highlight would show too. Alt-X is
  // printed beside Exeunt but must not quit from inside the menu.
  Frame open = home.at("Alt-F Down");
  for (const char* key : {"Alt-X", "F1", "Home", "End", "PgDn", "PgUp", "F9", "Ins", "Del"}) {
    SCOPED_TRACE(key);
    Result r = home.run(std::string("Alt-F Down ") + key);
    ASSERT_TRUE(r.script_ended) << "the program ended";
    EXPECT_TRUE(SameScreen(r.last(), open));
  }
}

TEST(MenuChainScreen, TabAndEscCloseToTheListNotToTheBar) {
  Home home;
  Frame list = home.at("");
  // Alt-F Left Tab closes a menu reached from its neighbour, and that too must go straight to the
  // list.
  for (const char* keys : {"Alt-F Tab", "Alt-F Esc", "Alt-O Tab", "Alt-A Esc", "Alt-F Left Tab"}) {
    SCOPED_TRACE(keys);
    Frame f = home.at(keys);
    EXPECT_EQ(LitTitle(f), 0);
    EXPECT_TRUE(SameScreen(f, list));
  }
  // From the list, Esc ends the program; in the bar mode it would not.
  Result r = home.run("Alt-F Tab Esc");
  EXPECT_EQ(r.exit_code, 1);
}

TEST(MenuChainScreen, LeftAndRightRestoreTheOldWindowThenOpenTheNeighbour) {
  Home home;
  Frame list = home.at("");
  struct Case {
    const char* keys;
    int lit;
    int x1, y1, x2, y2;  // the new window with its shadow
  };
  const Case cases[] = {
      {"Alt-F Left", 3, 17, 1, 61, 13},  // Advanced Options
      {"Alt-F Right", 2, 8, 1, 62, 15},  // Options
      {"Alt-A Right", 1, 0, 1, 22, 7},   // File
      {"Alt-A Left", 2, 8, 1, 62, 15},   {"Alt-O Left", 1, 0, 1, 22, 7},
      {"Alt-O Right", 3, 17, 1, 61, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Frame f = home.at(c.keys);
    EXPECT_EQ(LitTitle(f), c.lit);
    for (int row = 1; row < 25; row++)
      for (int col = 0; col < 80; col++) {
        // The new window's area is skipped, as its contents are not checked here; outside it a
        // remnant of the old window would show. From File to Advanced Options, for example,
        // columns 0 to 16 must look like the list again.
        bool inNew = col >= c.x1 && col <= c.x2 && row >= c.y1 && row <= c.y2;
        if (!inNew) {
          ASSERT_EQ(f.cell(col, row), list.cell(col, row)) << col << "," << row;
        }
      }
  }
  EXPECT_EQ(FileMenuItem(home.at("Alt-A Right")), 0) << "File opens on its first item";
}

TEST(MenuBarMode, StartsOnFileAndOpensWithEnterOrDown) {
  Home home;
  Frame list = home.at("");
  struct Case {
    const char* keys;
    int lit;
    bool fileOpen;
  };
  // Right three times goes 2, 3 and back to 1, and Left from 1 goes to 3. In the last script the
  // letters, F1 and Up do nothing: no menu and no help.
  const Case cases[] = {
      {"Tab", 1, false},           {"Tab Right", 2, false},
      {"Tab Left", 3, false},      {"Tab Right Right Right", 1, false},
      {"Tab Down", 1, true},       {"Tab Enter", 1, true},
      {"Tab a x F1 Up", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Frame f = home.at(c.keys);
    EXPECT_EQ(LitTitle(f), c.lit);
    EXPECT_EQ(FileMenuItem(f) >= 0, c.fileOpen);
    EXPECT_FALSE(HelpShown(f));
    if (!c.fileOpen) {
      EXPECT_TRUE(SameScreen(f, list, 1));
    }
  }
  // Esc and Tab end the mode; the main loop then has the keys again.
  for (const char* keys : {"Tab Esc", "Tab Tab", "Tab Right Esc", "Tab Down Esc"}) {
    SCOPED_TRACE(keys);
    Frame f = home.at(keys);
    EXPECT_EQ(LitTitle(f), 0);
    EXPECT_TRUE(SameScreen(f, list));
    // A further Esc quits with 1, which shows that the key went to the main loop. In Tab Down Esc
    // a single Esc ends both the menu and the mode.
    EXPECT_EQ(home.run(std::string(keys) + " Esc").exit_code, 1);
  }
}

TEST(AboutBoxScreen, AnyKeyClosesItBackToTheMenuWithNothingLeftOver) {
  Home home;
  Frame menu = home.at("Alt-F");
  // F9 carries the scan code of "C": half a key left over would open a dialog.
  for (const char* key : {"q", "Enter", "Esc", "Space", "Up", "Left", "F1", "F9", "Alt-X"}) {
    SCOPED_TRACE(key);
    Frame f = home.at(std::string("Alt-F a ") + key);
    EXPECT_TRUE(SameScreen(f, menu));
  }
  // The first Esc closes the box and the second the menu.
  EXPECT_TRUE(SameScreen(home.at("Alt-F a Esc Esc"), home.at("")));
}

TEST(HelpScreenView, ShowsItsTextsAndAnyKeyRestoresTheScreen) {
  Home home;
  Frame list = home.at("");
  Frame help = home.at("F1");
  EXPECT_TRUE(HelpShown(help));
  EXPECT_EQ(help.text(19, 7, 20), "ALT -    (F)ile menu");
  EXPECT_EQ(help.attr(19, 7), 0x3B);
  EXPECT_EQ(help.text(19, 18, 42), "-Arrow Keys/PgUp/PgDn... do as they should");
  EXPECT_EQ(help.attr(19, 15), 0x38);
  for (const char* key : {"q", "Enter", "Esc", "Tab", "Down", "F1", "F10", "Alt-X", "Alt-F"}) {
    SCOPED_TRACE(key);
    Result r = home.run(std::string("F1 ") + key);
    // At the main loop Esc would end the program and Alt-F would open a menu, so an unchanged list
    // shows that the help screen took the key.
    ASSERT_TRUE(r.script_ended) << "the key reached the main loop";
    EXPECT_TRUE(SameScreen(r.last(), list));
  }
}

}  // namespace
