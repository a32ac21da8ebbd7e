// SPDX-License-Identifier: GPL-2.0-or-later
// The two option menus in the real program, driven by key scripts: what
// the items show after every key, the typed fields with their refusals,
// the player command, and the line VORK.CFG holds afterwards.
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

struct Home {
  TempTree tree;
  explicit Home(const std::string& options = "", const std::string& command = "DMP.EXE",
                const std::string& windows = "0") {
    tree.file("VORK.CFG", "C:\\\r\n" + options + "\r\n" + command + "\r\n" + windows + "\r\n");
  }
  Result run(const std::string& keys) const {
    Options o;
    o.keys = keys;
    o.cwd = tree.path();
    return RunHeadless(o);
  }
  // Line n (1 to 4) of VORK.CFG as the program left it.
  std::string line(int n) const {
    std::string text = tree.read("VORK.CFG");
    size_t start = 0;
    for (int i = 1; i < n; ++i) start = text.find("\r\n", start) + 2;
    return text.substr(start, text.find("\r\n", start) - start);
  }
};

// The key waits of a run, in order: the screen each key was typed on.
std::vector<Frame> KeyWaits(const Result& run) {
  std::vector<Frame> waits;
  for (const Frame& f : run.frames)
    if (f.reason == 'K') waits.push_back(f);
  return waits;
}

// An item's text as drawn from its first column over the menu's item
// width, without the blanks that fill it.
std::string ItemText(const Frame& f, int col, int row) {
  int width = col == 10 ? 49 : 39;  // the Options menu draws from column 10
  std::string s;
  for (int c = col; c < col + width; ++c)
    s += f.ch(c, row) == 0 ? ' ' : static_cast<char>(f.ch(c, row));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

::testing::AssertionResult HasFrame(const Frame& f, int x1, int y1, int x2, int y2, int attr) {
  const int corners[4][3] = {{x1, y1, 0xC9}, {x2, y1, 0xBB}, {x1, y2, 0xC8}, {x2, y2, 0xBC}};
  for (const auto& c : corners)
    if (f.ch(c[0], c[1]) != c[2] || f.attr(c[0], c[1]) != attr)
      return ::testing::AssertionFailure() << "no corner at (" << c[0] << "," << c[1] << ")";
  return ::testing::AssertionSuccess();
}

// Cells of the rectangle that differ between two frames.
int Differences(const Frame& a, const Frame& b, int x1, int y1, int x2, int y2) {
  int n = 0;
  for (int r = y1; r <= y2; ++r)
    for (int c = x1; c <= x2; ++c) n += a.cell(c, r) != b.cell(c, r);
  return n;
}

TEST(OptionsMenu, ItemsStandUnderTheirBracketsInTheWindow) {
  Home home;
  Result run = home.run("Alt-O");
  ASSERT_TRUE(run.script_ended);
  const Frame& f = run.last();
  EXPECT_TRUE(HasFrame(f, 8, 1, 60, 14, 0x78));
  const char* texts[12] = {
      "Playback rate   []",    "IRQ             []", "Base Port       []",
      "DMA Channel     []",    "Sound Device    []", "Quality mode    [OFF]",
      "Volume          []",    "Digital Effect# []", "Looping         [ON]",
      "Random order    [OFF]", "Screen rows     []", "Command line    [DMP.EXE]"};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(ItemText(f, 10, 2 + i), texts[i]) << "item " << i;
    EXPECT_EQ(f.ch(26, 2 + i), '[') << "item " << i;
  }
  // The first item is highlighted; its hot letter is light cyan.
  EXPECT_EQ(f.attr(10, 2), 0x3B);
  EXPECT_EQ(f.attr(11, 2), 0x30);
  EXPECT_EQ(f.attr(11, 3), 0x70);
}

TEST(AdvancedOptionsMenu, ItemsStandUnderTheirBracketsInTheWindow) {
  Home home("", "DMP.EXE", "2");
  Result run = home.run("Alt-A");
  ASSERT_TRUE(run.script_ended);
  const Frame& f = run.last();
  EXPECT_TRUE(HasFrame(f, 17, 1, 59, 12, 0x78));
  const char* texts[10] = {"Mono mode       [OFF]", "8-bit mode      [OFF]",
                           "Buffer size     []",    "Panning         []",
                           "Extended tempos [ON]",  "DMA mode (GUS)  [ON]",
                           "GUS timer (GUS) [ON]",  "Use EMS         [ON]",
                           "Screen output   [ON]",  "Windows will be [DRAWN]"};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(ItemText(f, 19, 2 + i), texts[i]) << "item " << i;
    EXPECT_EQ(f.ch(35, 2 + i), '[') << "item " << i;
  }
}

TEST(OptionsMenu, ItemsAreRebuiltAfterEveryKey) {
  Home home;
  Result run = home.run("Alt-O i i Down Up i i i Enter Down");
  ASSERT_TRUE(run.script_ended);
  std::vector<Frame> waits = KeyWaits(run);
  // The menu's waits: when it opens, then after each of its nine keys.
  ASSERT_GE(waits.size(), 10u);
  std::vector<Frame> menu(waits.end() - 10, waits.end());
  const char* irq[10] = {"[]", "[2]", "[3]", "[3]", "[3]", "[5]", "[7]", "[]", "[2]", "[2]"};
  const int highlighted[10] = {2, 3, 3, 4, 3, 3, 3, 3, 3, 4};
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(ItemText(menu[k], 10, 3).substr(16), irq[k]) << "wait " << k;
    EXPECT_EQ(menu[k].attr(12, highlighted[k]), 0x30) << "wait " << k;
  }
}

TEST(OptionMenus, TheConfigurationHoldsTheLineTheItemsBuilt) {
  Home home(" -S44100 -M");
  Result run = home.run("Alt-O i b b d s s q l r n Enter Esc Alt-A m 8 x d t e s w Esc Esc");
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(home.line(2), " -S44100 -I2 -P220 -D0 -C2 -Q -L -O -Z50 -8 -E -G -GT -B -X");
  EXPECT_EQ(home.line(4), "1");
}

TEST(OptionMenus, LeftAndRightMoveBetweenTheMenusRestoringEachArea) {
  Home home;
  Result run = home.run("Alt-O Right");
  ASSERT_TRUE(run.script_ended);
  std::vector<Frame> waits = KeyWaits(run);
  ASSERT_GE(waits.size(), 3u);
  const Frame& before = waits[waits.size() - 3];
  const Frame& advanced = run.last();
  EXPECT_TRUE(HasFrame(advanced, 17, 1, 59, 12, 0x78));
  // Where the Options menu stood and the Advanced one does not, the screen is back.
  EXPECT_EQ(Differences(before, advanced, 8, 1, 16, 15), 0);
  EXPECT_EQ(Differences(before, advanced, 8, 14, 62, 15), 0);

  Result back = home.run("Alt-A Left");
  EXPECT_TRUE(HasFrame(back.last(), 8, 1, 60, 14, 0x78));
  Result closed = home.run("Alt-O Esc");
  std::vector<Frame> w = KeyWaits(closed);
  ASSERT_GE(w.size(), 3u);
  EXPECT_EQ(Differences(w[w.size() - 3], closed.last(), 0, 0, 79, 24), 0);
}

struct FieldCase {
  const char* menu;    // the key that opens the menu
  const char* item;    // the hot letter of the field's item
  const char* before;  // PlayerOptions in VORK.CFG
  const char* typed;   // the key script typed into the field
  const char* after;   // PlayerOptions afterwards
};

TEST(ValueFields, AcceptedAndClearingEntries) {
  const FieldCase cases[] = {
      {"Alt-O", "p", " -M", "\"4000\"", " -M -S4000"},
      {"Alt-O", "p", " -M", "\"60000\"", " -M -S60000"},
      {"Alt-O", "p", " -M", "\"04000\"", " -M -S04000"},
      {"Alt-O", "p", " -S4000 -M", "Space", " -M"},
      {"Alt-O", "p", " -S4000 -M", "0", " -M"},
      {"Alt-O", "p", " -S4000 -M", "", " -S4000 -M"},
      {"Alt-O", "v", " -M", "\"999\"", " -M -A999"},
      {"Alt-O", "v", " -M", "\"$3E7\"", " -M -A$3E7"},
      {"Alt-O", "v", " -A50 -M", "Space", " -M"},
      {"Alt-O", "v", " -A50 -M", "0", " -M"},
      {"Alt-O", "v", " -A50 -M", "", " -A50 -M"},
      {"Alt-A", "b", " -T100", "0", ""},
      {"Alt-A", "b", "", "\"00\"", " -T00"},
      {"Alt-A", "b", "", "\"12345678901234567890\"", " -T12345678901234567890"},
      {"Alt-A", "p", "", "0", " -N0"},
      {"Alt-A", "p", "", "\"100\"", " -N100"},
      {"Alt-A", "p", " -N50", "Space", ""},
      {"Alt-A", "p", " -N50", "", " -N50"},
      // Typing, taking back and typing again: only the line as it ends counts.
      {"Alt-O", "p", "", "\"4411\" Backspace \"00\"", " -S44100"},
      {"Alt-O", "p", "", "\"123\" Esc \"8000\"", " -S8000"},
  };
  for (const auto& c : cases) {
    Home home(c.before);
    std::string keys = std::string(c.menu) + " " + c.item + " " + c.typed + " Enter Esc Esc";
    Result run = home.run(keys);
    EXPECT_EQ(run.exit_code, 1) << keys;
    EXPECT_EQ(home.line(2), c.after) << keys;
  }
}

struct RefusalCase {
  const char* menu;
  const char* item;
  const char* typed;
  int field_col, field_row;  // the field's first cell
  int x1, y1, x2, y2;        // the message box
  const char* message;
};

TEST(ValueFields, RefusedEntriesShowTheirBoxAndAskAgain) {
  const RefusalCase cases[] = {
      {"Alt-O", "p", "\"3999\"", 27, 2, 23, 7, 49, 9, "Valid range is 4000-60000"},
      {"Alt-O", "p", "\"60001\"", 27, 2, 23, 7, 49, 9, "Valid range is 4000-60000"},
      {"Alt-O", "p", "\"00000\"", 27, 2, 23, 7, 49, 9, "Valid range is 4000-60000"},
      {"Alt-O", "p", "\"4 000\"", 27, 2, 23, 7, 49, 9, "Valid range is 4000-60000"},
      {"Alt-O", "p", "\"044100\"", 27, 2, 23, 7, 49, 9, "Valid range is 4000-60000"},
      {"Alt-O", "v", "\"1000\"", 27, 8, 26, 10, 52, 12, "  Valid range is 0-999"},
      {"Alt-O", "v", "\"-1\"", 27, 8, 26, 10, 52, 12, "  Valid range is 0-999"},
      {"Alt-O", "v", "\"65536\"", 27, 8, 26, 10, 52, 12, "  Valid range is 0-999"},
      {"Alt-A", "b", "\"12a\"", 36, 4, 26, 10, 52, 12, "Valid range is 0-MemLimit"},
      {"Alt-A", "p", "\"101\"", 36, 5, 26, 10, 52, 12, "  Valid range is 0-100"},
      {"Alt-A", "p", "\"-1\"", 36, 5, 26, 10, 52, 12, "  Valid range is 0-100"},
      {"Alt-A", "p", "\"65536\"", 36, 5, 26, 10, 52, 12, "  Valid range is 0-100"},
      {"Alt-O", "c", "\"C:\\TOOLS\\PLAY.EXE\"", 27, 13, 26, 10, 52, 12, "Include path AND DMP.EXE"},
      {"Alt-O", "c", "Space", 27, 13, 26, 10, 52, 12, "Include path AND DMP.EXE"},
  };
  for (const auto& c : cases) {
    Home home(" -M", "C:\\DMP.EXE");
    std::string open = std::string(c.menu) + " " + c.item + " " + c.typed;
    SCOPED_TRACE(open);

    Result shown = home.run(open + " Enter");
    ASSERT_TRUE(shown.script_ended);
    const Frame& box = shown.last();
    EXPECT_TRUE(HasFrame(box, c.x1, c.y1, c.x2, c.y2, 0x4C));
    std::string message(c.message);
    EXPECT_EQ(box.text(c.x1 + 1, c.y1 + 1, static_cast<int>(message.size())), message);
    EXPECT_EQ(box.attr(c.x1 + 1, c.y1 + 1), 0x4F);
    EXPECT_EQ(box.attr(c.x2 + 1, c.y2 + 1), 0) << "no shadow";
    EXPECT_FALSE(box.cursor_visible);

    // Any key, an extended one too, takes the box away and the field asks again.
    for (const char* key : {"x", "F1"}) {
      Result again = home.run(open + " Enter " + key);
      ASSERT_TRUE(again.script_ended);
      std::vector<Frame> waits = KeyWaits(again);
      ASSERT_GE(waits.size(), 2u);
      const Frame& field = again.last();
      const Frame& typed = waits[waits.size() - 3];  // the field just before Enter
      EXPECT_TRUE(field.cursor_visible);
      EXPECT_EQ(field.cursor_col, c.field_col);
      EXPECT_EQ(field.cursor_row, c.field_row);
      for (int r = c.y1; r <= c.y2 + 1; ++r)
        if (r != c.field_row) {
          EXPECT_EQ(Differences(typed, field, c.x1, r, c.x2 + 2, r), 0) << "row " << r;
        }
      EXPECT_EQ(field.text(c.field_col, c.field_row, 5), std::string(5, ' '))
          << "Enter cleared the field";
      EXPECT_EQ(field.attr(c.field_col, c.field_row), 0x30);
    }

    // An empty line then leaves everything as it was.
    Result done = home.run(open + " Enter x Enter Esc Esc");
    EXPECT_EQ(done.exit_code, 1);
    EXPECT_EQ(home.line(2), " -M");
    EXPECT_EQ(home.line(3), "C:\\DMP.EXE");
  }
}

TEST(ValueFields, OpenOverTheBlankedBracketsWithTheCursorInTheFirstCell) {
  const struct {
    const char* menu;
    const char* item;
    const char* options;
    int bracket, close, row;
  } cases[] = {
      {"Alt-O", "p", " -S44100", 26, 32, 2}, {"Alt-O", "v", "", 26, 27, 8},
      {"Alt-A", "b", " -T4096", 35, 40, 4},  {"Alt-A", "p", " -N50", 35, 38, 5},
      {"Alt-O", "c", "", 26, 34, 13},  // DMP.EXE
  };
  for (const auto& c : cases) {
    Home home(c.options);
    std::string keys = std::string(c.menu) + " " + c.item;
    Result run = home.run(keys);
    ASSERT_TRUE(run.script_ended) << keys;
    const Frame& f = run.last();
    EXPECT_EQ(f.cell(c.bracket, c.row), 0x3020) << keys;
    EXPECT_EQ(f.cell(c.close, c.row), 0x3020) << keys;
    EXPECT_TRUE(f.cursor_visible) << keys;
    EXPECT_EQ(f.cursor_col, c.bracket + 1) << keys;
    EXPECT_EQ(f.cursor_row, c.row) << keys;
  }
}

// A command written by hand into VORK.CFG can be long enough to wrap the item
// over the rows below; its "]" is blanked where the wrap put it, and only
// while the item text, cut at 255, still holds it.
TEST(PlayerCommand, OpeningALongCommandBlanksOnlyItsOwnBracket) {
  const struct {
    int length;
    bool bracket_shown;
  } cases[] = {{236, true}, {237, false}, {250, false}};
  for (const auto& c : cases) {
    std::string command = std::string(static_cast<size_t>(c.length) - 7, 'X') + "DMP.EXE";
    Home home("", command);
    Result run = home.run("Alt-O c");
    ASSERT_TRUE(run.script_ended) << c.length;
    std::vector<Frame> waits = KeyWaits(run);
    ASSERT_GE(waits.size(), 2u);
    const Frame& menu = waits[waits.size() - 2];  // the item as drawn, before the field opened
    const Frame& field = run.last();
    int at = 27 + c.length;  // where the "]" would follow the value
    int col = at % 80, row = 13 + at / 80;
    EXPECT_EQ(menu.ch(col, row) == ']', c.bracket_shown) << c.length;
    // Below the field's row every cell is as the menu left it but the "]";
    // the item's own cells may take the highlight's colours.
    int item_end = 13 * 80 + 10 + 17 + c.length + (c.bracket_shown ? 1 : 0);
    for (int r = 14; r < 25; ++r)
      for (int x = 0; x < 80; ++x) {
        if (c.bracket_shown && r == row && x == col) {
          EXPECT_EQ(field.cell(x, r), 0x3020) << c.length;
        } else if (r * 80 + x < item_end) {
          EXPECT_EQ(field.ch(x, r), menu.ch(x, r)) << c.length << " at " << x << "," << r;
        } else {
          EXPECT_EQ(field.cell(x, r), menu.cell(x, r)) << c.length << " at " << x << "," << r;
        }
      }
  }
}

TEST(PlayerCommand, StoredInCapitalsWhenItNamesThePlayer) {
  const std::pair<const char*, const char*> cases[] = {
      {"c:\\players\\dmp.exe", "C:\\PLAYERS\\DMP.EXE"},
      {"dmp", "DMP"},
      {"C:\\DMPLAYER\\X.EXE", "C:\\DMPLAYER\\X.EXE"},
  };
  for (const auto& [typed, stored] : cases) {
    Home home(" -M", "OLD\\DMP.EXE");
    Result run = home.run(std::string("Alt-O c \"") + typed + "\" Enter Esc Esc");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(home.line(3), stored);
    EXPECT_EQ(home.line(2), " -M");
  }
}

TEST(PlayerCommand, EmptyLineKeepsTheCommandAndTheItemShowsItAgain) {
  Home home("", "C:\\PLAY\\DMP.EXE");
  Result run = home.run("Alt-O c Enter");
  ASSERT_TRUE(run.script_ended);
  EXPECT_EQ(ItemText(run.last(), 10, 13), "Command line    [C:\\PLAY\\DMP.EXE]");
  EXPECT_FALSE(run.last().cursor_visible);
}

TEST(PlayerCommand, ALongLineShowsOnlyWhatWasTypedSinceTheFieldFilled) {
  Home home;
  std::string typed = "c:\\" + std::string(40, 'a') + "\\" + std::string(60, 'b') + "\\dmp.exe";
  ASSERT_LE(typed.size(), 126u);
  Result shown = home.run("Alt-O c \"" + typed + "\"");
  ASSERT_TRUE(shown.script_ended);
  // The field holds 32 cells; after each 32 characters it starts again at its left.
  size_t since = typed.size() % 32;
  EXPECT_EQ(shown.last().text(27, 13, static_cast<int>(since)), typed.substr(typed.size() - since));
  EXPECT_EQ(shown.last().text(27 + static_cast<int>(since), 13, 32 - static_cast<int>(since)),
            std::string(32 - since, ' '));

  Result run = home.run("Alt-O c \"" + typed + "\" Enter Esc Esc");
  std::string upper = typed;
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(home.line(3), upper);
}

TEST(PlayerCommand, ACommandWiderThanTheMenuIsWrittenInFull) {
  std::string command = "C:\\SOUND\\PLAYERS\\TRACKERS\\DMP\\DMP.EXE";  // 37 characters
  Home home("", command);
  Result run = home.run("Alt-O");
  ASSERT_TRUE(run.script_ended);
  const Frame& f = run.last();
  std::string item = "Command line    [" + command + "]";
  EXPECT_EQ(f.text(10, 13, static_cast<int>(item.size())), item);
  EXPECT_EQ(f.attr(10 + static_cast<int>(item.size()) - 1, 13), 0x70);
  EXPECT_NE(f.attr(10 + static_cast<int>(item.size()), 13), 0x70) << "blanks after the item";

  // Closing the menu puts back everything the item ran over, the frame of the
  // main window and the rows below included, whatever the command's length.
  for (size_t length : {37u, 62u, 120u, 255u}) {
    std::string name = "C:\\" + std::string(length - 11, 'P') + "\\DMP.EXE";
    Home wide("", name.substr(0, length));
    Result closed = wide.run("Alt-O Esc");
    std::vector<Frame> waits = KeyWaits(closed);
    ASSERT_GE(waits.size(), 3u);
    EXPECT_EQ(Differences(waits[waits.size() - 3], closed.last(), 0, 0, 79, 24), 0) << length;
  }
}

TEST(AdvancedOptionsMenu, ALongHandWrittenValuePutsTheScreenRightWhenTheMenuCloses) {
  Home home(" -T" + std::string(200, '7'));
  Result closed = home.run("Alt-A Esc");
  std::vector<Frame> waits = KeyWaits(closed);
  ASSERT_GE(waits.size(), 3u);
  EXPECT_EQ(Differences(waits[waits.size() - 3], closed.last(), 0, 0, 79, 24), 0);
}

TEST(PlayerCommand, TheClosingBracketOfAWrappedItemIsBlankedWhereItStands) {
  std::string command = "C:\\" + std::string(90, 'X') + "\\DMP.EXE";  // 101 characters
  Home home("", command);
  Result run = home.run("Alt-O c");
  ASSERT_TRUE(run.script_ended);
  const Frame& f = run.last();
  // The item starts in column 10 of row 13, so its "]" went on to row 14.
  int close = 10 + 17 + static_cast<int>(command.size());
  EXPECT_EQ(f.ch(close - 80, 14), ' ');
  EXPECT_EQ(f.ch(close - 81, 14), 'E');
}

TEST(AdvancedOptionsMenu, GusTimerAndDmaModeThroughTheMenu) {
  Home home;
  Result run = home.run("Alt-A t d");
  ASSERT_TRUE(run.script_ended);
  EXPECT_EQ(ItemText(run.last(), 19, 7), "DMA mode (GUS)  [OFF]");
  EXPECT_EQ(ItemText(run.last(), 19, 8), "GUS timer (GUS) [OFF]");
  Result again = home.run("Alt-A t d d Esc Esc");
  EXPECT_EQ(home.line(2), " -GT");

  Home tail(" -GTX");
  Result shown = tail.run("Alt-A");
  EXPECT_EQ(ItemText(shown.last(), 19, 8), "GUS timer (GUS) [OFF]");
  tail.run("Alt-A t Esc Esc");
  EXPECT_EQ(tail.line(2), "");
}

TEST(AdvancedOptionsMenu, WindowStyleTakesEffectWithTheNextWindow) {
  Home home("", "DMP.EXE", "2");
  Result run = home.run("Alt-A w p \"101\" Enter");
  ASSERT_TRUE(run.script_ended);
  EXPECT_EQ(ItemText(KeyWaits(run)[KeyWaits(run).size() - 4], 19, 11), "Windows will be [BLOWN]");
  // The message box now grows, with a 30 ms wait between its steps.
  int delays = 0;
  for (const Frame& f : run.frames) delays += f.reason == 'D';
  EXPECT_GT(delays, 0);
  EXPECT_TRUE(HasFrame(run.last(), 26, 10, 52, 12, 0x4C));
  home.run("Alt-A w w w Esc Esc");
  EXPECT_EQ(home.line(4), "1");
}

}  // namespace
