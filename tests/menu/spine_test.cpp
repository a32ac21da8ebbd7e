// SPDX-License-Identifier: GPL-2.0-or-later
// The menu program from its start to its first key waits: the start token,
// the desktop, the main window and its growing, the clock, and the ways out.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/headless.h"

namespace {

using vt::Frame;
using vt::Options;
using vt::Result;
using vt::RunHeadless;
using vt::TempTree;

// A home directory holding VORK.CFG with the given window style.
struct Home {
  TempTree tree;
  explicit Home(const std::string& windows = "0") {
    tree.file("VORK.CFG", "C:\\\r\n\r\nDMP.EXE\r\n" + windows + "\r\n");
  }
  Options options(const std::string& keys) const {
    Options o;
    o.keys = keys;
    o.cwd = tree.path();
    return o;
  }
};

bool IsDesktop(uint16_t cell) { return cell == 0x71B0; }

// Corners of a frame drawn at (x1,y1)-(x2,y2) in `attr`.
::testing::AssertionResult HasFrame(const Frame& f, int x1, int y1, int x2, int y2, int attr) {
  const int corners[4][3] = {{x1, y1, 0xC9}, {x2, y1, 0xBB}, {x1, y2, 0xC8}, {x2, y2, 0xBC}};
  for (const auto& c : corners) {
    if (f.ch(c[0], c[1]) != c[2] || f.attr(c[0], c[1]) != attr)
      return ::testing::AssertionFailure()
             << "no corner " << std::hex << c[2] << " at (" << std::dec << c[0] << "," << c[1]
             << "): cell " << std::hex << f.cell(c[0], c[1]);
  }
  return ::testing::AssertionSuccess();
}

TEST(StartToken, AnythingButTheTokenIsRefusedWithoutTouchingTheScreen) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"vk1995"}, {"Vk19955"}, {"/?"}}) {
    TempTree home;
    Options o;
    o.args = args;
    o.cwd = home.path();
    Result run = RunHeadless(o);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.line_output, "This program is called by VORK.EXE");  // no line end
    EXPECT_TRUE(run.frames.empty()) << "the screen was changed";
    EXPECT_FALSE(home.exists("VORK.CFG"));
  }
}

TEST(StartUp, PaintsTheDesktopBeforeTheMainWindow) {
  Home home("0");
  Result run = RunHeadless(home.options("Esc"));
  ASSERT_FALSE(run.frames.empty());
  // The first page shown holds the desktop and the 3x3 centre of the main window.
  const Frame& first = run.frames.front();
  EXPECT_TRUE(HasFrame(first, 38, 11, 40, 13, 0x1F));
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col)
      if (!(col >= 38 && col <= 42 && row >= 11 && row <= 14)) {
        EXPECT_TRUE(IsDesktop(first.cell(col, row))) << col << "," << row;
      }
}

TEST(StartUp, MainWindowIsWhiteOnBlueWithoutShadow) {
  Home home("0");
  Result run = RunHeadless(home.options(""));
  ASSERT_TRUE(run.script_ended);
  const Frame& f = run.last();
  EXPECT_TRUE(HasFrame(f, 0, 1, 79, 23, 0x1F));
  for (int col = 1; col < 79; ++col) {
    EXPECT_EQ(f.ch(col, 1), 0xCD);
    EXPECT_EQ(f.ch(col, 23), 0xCD);
  }
  for (int row = 2; row < 23; ++row) {
    EXPECT_EQ(f.ch(0, row), 0xBA);
    EXPECT_EQ(f.ch(79, row), 0xBA);
  }
  // No shadow: the bottom line keeps its colours.
  for (int col = 0; col < 80; ++col) EXPECT_NE(f.attr(col, 24), 0) << col;
  EXPECT_FALSE(f.cursor_visible);
}

// The frames shown while the main window grows: a 3x3 frame about the
// centre, then up to four columns and one row more on each side a step.
TEST(StartUp, MainWindowGrowsInTenStepsOf30Milliseconds) {
  Home home("1");
  Result run = RunHeadless(home.options(""));
  std::vector<Frame> steps;
  for (const Frame& f : run.frames)
    if (f.reason == 'D') steps.push_back(f);
  ASSERT_EQ(steps.size(), 10u);
  for (int k = 0; k < 10; ++k) {
    int left = std::max(0, 38 - 4 * k), right = std::min(79, 40 + 4 * k);
    int top = std::max(1, 11 - k), bottom = std::min(23, 13 + k);
    EXPECT_TRUE(HasFrame(steps[k], left, top, right, bottom, 0x1F)) << "step " << k;
    // Steps whose right edge is left of column 79 have their shadow.
    if (right < 79 && bottom < 23) {
      EXPECT_EQ(steps[k].attr(right + 1, bottom + 1), 0) << k;
    }
    if (k > 0) {
      EXPECT_EQ(steps[k].ms - steps[k - 1].ms, 30) << k;
    }
  }
  EXPECT_TRUE(HasFrame(run.last(), 0, 1, 79, 23, 0x1F));
}

TEST(StartUp, WithoutGrowingTheWindowShowsItsCentreFrameThenTheWhole) {
  for (const char* style : {"0", "2"}) {
    Home home(style);
    Result run = RunHeadless(home.options(""));
    int small = 0, delays = 0;
    for (const Frame& f : run.frames) {
      delays += f.reason == 'D';
      small += HasFrame(f, 38, 11, 40, 13, 0x1F) ? 1 : 0;
    }
    EXPECT_EQ(delays, 0) << style;
    EXPECT_EQ(small, 1) << style;
    EXPECT_TRUE(HasFrame(run.last(), 0, 1, 79, 23, 0x1F)) << style;
  }
}

TEST(StartUp, KeysTypedWhileTheWindowOpensAreLost) {
  Home home("1");
  // Esc typed ahead would end the program at once if it reached the key loop.
  Result run = RunHeadless(home.options("+Esc"));
  EXPECT_TRUE(run.script_ended);
}

// The date field at console (42,25), the time at (70,25), blue on light grey.
std::string DateField(const Frame& f) { return f.text(41, 24, 23); }
std::string TimeField(const Frame& f) { return f.text(69, 24, 9); }

TEST(Clock, DrawnOnTheFirstTickOfTheFirstWait) {
  Home home;
  Options o = home.options("tick");
  o.clock = "1995-09-23 13:00:00";
  Result run = RunHeadless(o);
  ASSERT_TRUE(run.script_ended);
  ASSERT_GE(run.frames.size(), 2u);
  const Frame& before = run.frames[run.frames.size() - 2];
  const Frame& after = run.last();
  EXPECT_EQ(after.reason, 'T');
  EXPECT_NE(DateField(before), "23rd of September, 1995");
  EXPECT_EQ(DateField(after), "23rd of September, 1995");
  EXPECT_EQ(TimeField(after), "1:00:00p ");
  for (int col = 41; col < 64; ++col) EXPECT_EQ(after.attr(col, 24), 0x71) << col;
}

TEST(Clock, RunsOnlyWhileTheProgramWaitsWithIt) {
  TempTree home;  // no VORK.CFG: the notice waits for a key without the clock
  Options o;
  o.cwd = home.path();
  o.keys = "tick:30 x";
  Result run = RunHeadless(o);
  ASSERT_TRUE(run.script_ended);
  for (const Frame& f : run.frames) EXPECT_NE(f.reason, 'T') << "a tick drew during the notice";
}

TEST(Clock, RedrawsEveryTenthTickAndBlanksWhatALongerTextLeft) {
  Home home;
  Options o = home.options("tick tick:20");
  o.clock = "1995-09-30 23:59:59";
  Result run = RunHeadless(o);
  std::vector<Frame> ticks;
  for (const Frame& f : run.frames)
    if (f.reason == 'T') ticks.push_back(f);
  // Ticks 1, 11 and 21 redraw; the one of tick 11 shows the same texts, so
  // the page changes at ticks 1 and 21 only, although midnight came at 1 s.
  ASSERT_EQ(ticks.size(), 2u);
  EXPECT_EQ(DateField(ticks[0]), "30th of September, 1995");
  EXPECT_EQ(TimeField(ticks[0]), "11:59:59p");
  EXPECT_EQ(ticks[0].ms, 54);
  EXPECT_EQ(ticks[1].ms, 21 * 54925 / 1000);
  EXPECT_EQ(DateField(ticks[1]), "1st of October, 1995   ");
  EXPECT_EQ(TimeField(ticks[1]), "0:00:00a ");
}

TEST(Exit, EscAndAltXEndWithCodeOneAndTheExitScreen) {
  for (const char* key : {"Esc", "Alt-X"}) {
    Home home;
    Result run = RunHeadless(home.options(key));
    EXPECT_EQ(run.exit_code, 1) << key;
    EXPECT_TRUE(run.tick_vector_restored) << key;
    const Frame& f = run.last();
    EXPECT_TRUE(HasFrame(f, 25, 7, 55, 17, 0x10)) << key;
    EXPECT_TRUE(f.cursor_visible);
    EXPECT_EQ(f.cursor_row, 23);
    EXPECT_EQ(f.cursor_col, 0);
  }
}

TEST(Exit, CtrlBreakEndsWith255AndPutsTheTickVectorBack) {
  Home home;
  std::string before = home.tree.read("VORK.CFG");
  for (const char* keys : {"break", "tick:3 break", "Down break"}) {
    Result run = RunHeadless(home.options(keys));
    EXPECT_EQ(run.exit_code, 255) << keys;
    EXPECT_TRUE(run.tick_vector_restored) << keys;
    EXPECT_EQ(home.tree.read("VORK.CFG"), before) << "nothing is saved on a break";
  }
}

}  // namespace
