// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/browser/browser.h"
#include "menu/core/state.h"
#include "tests/menus/standins.h"

namespace {

using fake::Attr;
using fake::Cell;
using fake::Ended;

// Runs the file mask and change directory dialogs on scripted input lines, then checks the page,
// the log of calls and the browser's state. Layout tests script no line, so the dialog stops at
// its first read and LastWait holds the page as the user would see it. The other tests let the
// dialog return, except the one on the message for a bad entry, which stops at the second read.
// Accepted input must refill the list and reset the position; leaving the directory dialog without
// a new directory must change neither.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    // None of the three is 0, so a reset by a refill can be told from values left alone.
    TagCount = 4;
    TopIndex = 30;
    CursorIndex = 33;
  }
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. "Draw" therefore finds DrawWindow, DrawFrame and DrawFileList alike.
  static std::vector<std::string> EventsStarting(const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& e : fake::world().Events)
      if (e.rfind(prefix, 0) == 0) found.push_back(e);
    return found;
  }
  // A failed ASSERT leaves only this function, after the first differing cell; the calling test
  // goes on.
  static void ExpectSame(const fake::Page& a, const fake::Page& b) {
    for (int i = 0; i < 2000; i++)
      ASSERT_EQ(a[i], b[i]) << "column " << i % 80 << ", row " << i / 80;
  }
};

TEST_F(DialogTest, FileMaskBoxLayout) {
  ASSERT_EQ(fake::Run(FileMaskDialog), Ended::kWaiting);
  const fake::Page& page = fake::world().LastWait;
  EXPECT_EQ(fake::world().Events.at(0), "DrawWindow 23 7 49 9 4C");
  EXPECT_EQ(fake::Text(page, 25, 7, 22), "Please input file mask");
  EXPECT_EQ(fake::Text(page, 25, 8, 6), "[*.*] ");
  for (int col = 25; col < 47; col++) EXPECT_EQ(Attr(page, col, 7), 0x4F);
  for (int col = 25; col < 31; col++) EXPECT_EQ(Attr(page, col, 8), 0x4F);
  EXPECT_TRUE(fake::world().CursorShown);
}

TEST_F(DialogTest, FileMaskTakesTheLineAsTypedAndRefills) {
  struct Case {
    const char* typed;
    const char* mask;
  };
  // An empty line stands for *.*, and other text is kept as typed, without a change of case.
  const Case cases[] = {{"", "*.*"}, {"*.MOD", "*.MOD"}, {"*.mod", "*.mod"}, {"ZZZ?.X", "ZZZ?.X"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    SetUp();
    BrowseDir = "C:\\MODS";
    fake::world().Lines = {c.typed};
    ASSERT_EQ(fake::Run(FileMaskDialog), Ended::kReturned);
    EXPECT_EQ(FileMask, c.mask);
    EXPECT_EQ(TagCount, 0u);
    EXPECT_EQ(TopIndex, 0u);
    EXPECT_EQ(CursorIndex, 0u);
    // The order matters: the rebuild event carries the new mask, so FileMask must be set before
    // the list is rebuilt, and the list is drawn only after that. The read_line positions count
    // from 1 and the page from 0: 32 9 is column 31, row 8, right behind the "[*.*] " in columns
    // 25 to 30.
    const std::vector<std::string> expected = {"DrawWindow 23 7 49 9 4C", "read_line 32 9 48 9 4F",
                                               std::string("RebuildFileList C:\\MODS ") + c.mask,
                                               "DrawFileList", "DrawWindow 0 1 20 6 78"};
    EXPECT_EQ(fake::world().Events, expected);
    EXPECT_FALSE(fake::world().CursorShown);
    EXPECT_FALSE(fake::world().BufferOverrun);
  }
}

TEST_F(DialogTest, ChangeDirBoxLayout) {
  ASSERT_EQ(fake::Run(ChangeDirDialog), Ended::kWaiting);
  const fake::Page& page = fake::world().LastWait;
  EXPECT_EQ(fake::world().Events.at(0), "DrawWindow 13 8 69 10 4C");
  EXPECT_EQ(fake::Text(page, 20, 8, 22), " Please input new dir ");
  EXPECT_EQ(fake::Text(page, 15, 9, 4), "[.] ");
  EXPECT_EQ(Attr(page, 15, 9), 0x4F);
}

// One run of the directory dialog. The typed lines are used in order, a refused one leading to the
// next read. An entry refused for its length never reaches DirExists and so is absent from the
// asked list.
struct DirCase {
  std::string name;
  std::string browse;
  std::vector<std::string> typed;
  std::string result;  // BrowseDir afterwards
  // Chooses between the checks for a refill and those for an untouched list and screen.
  bool refilled;
  std::vector<std::string> asked;  // the paths DirExists was asked about
};

// GoogleTest finds this by its name and prints the case name instead of the bytes of the struct.
void PrintTo(const DirCase& c, std::ostream* os) {
  *os << c.name;
}

// 243 characters: a name of 7 below it leaves room for "\*.*", one of 8 not.
const std::string kDeep = "C:\\" + std::string(240, 'L');

class ChangeDirCases : public DialogTest, public ::testing::WithParamInterface<DirCase> {};

TEST_P(ChangeDirCases, Resolves) {
  const DirCase& c = GetParam();
  // Both deep paths exist here, so only their length can decide. With the backslash and the four
  // characters of the search pattern, the shorter makes 243 + 1 + 7 + 4 = 255 and fits; the other
  // makes 256 and is refused. The lookup ignores case: "mods" finds MODS.
  fake::world().Dirs = {"C:", "C:\\",    "\\",        "C:\\MODS", "C:\\MUSIC", "C:\\MUSIC\\MODS",
                        "D:", "\\GAMES", "D:\\MODS\\", kDeep + "\\ABCDEFG", kDeep + "\\ABCDEFGH"};
  BrowseDir = Str(c.browse);
  fake::world().Lines.assign(c.typed.begin(), c.typed.end());
  fake::Page before = fake::Snapshot();
  ASSERT_EQ(fake::Run(ChangeDirDialog), Ended::kReturned);
  EXPECT_EQ(std::string(BrowseDir.view()), c.result);
  std::vector<std::string> asked;
  // The prefix "DirExists " is 10 characters long; the rest is the path.
  for (const std::string& e : EventsStarting("DirExists ")) asked.push_back(e.substr(10));
  EXPECT_EQ(asked, c.asked);
  EXPECT_FALSE(fake::world().BufferOverrun);
  if (c.refilled) {
    EXPECT_EQ(EventsStarting("RebuildFileList").size(), 1u);
    EXPECT_EQ(fake::world().Events.back(), "DrawFrame 0 1 20 6 78") << "redrawn without growing";
    EXPECT_EQ(TagCount, 0u);
    EXPECT_EQ(TopIndex, 0u);
    EXPECT_EQ(CursorIndex, 0u);
  } else {
    EXPECT_TRUE(EventsStarting("RebuildFileList").empty());
    EXPECT_TRUE(EventsStarting("Draw").size() == 1u) << "only the dialog's own window";
    EXPECT_EQ(TagCount, 4u);
    EXPECT_EQ(TopIndex, 30u);
    EXPECT_EQ(CursorIndex, 33u);
    // The dialog must put back the cells it covered, as no list is redrawn in this case.
    ExpectSame(fake::Snapshot(), before);
  }
}

// With "C:\" in front this is 253 characters, so adding a backslash and 8 more goes past 255.
const std::string kLong(250, 'L');

// Going up cuts the last part, so C:\MODS gives C:, and C: itself gives C:\. A trailing backslash
// is dropped from relative entries and from those starting at the root, but kept after a drive
// letter and when it is the whole entry. An empty line or a dot leaves without a refill. The case
// names become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Dialog, ChangeDirCases,
    ::testing::Values(
        DirCase{"UpFromMods", "C:\\MODS", {".."}, "C:", true, {"C:"}},
        DirCase{"UpTwoLevels", "C:\\MUSIC\\MODS", {".."}, "C:\\MUSIC", true, {"C:\\MUSIC"}},
        DirCase{"UpFromDriveOnly", "C:", {".."}, "C:\\", true, {"C:\\"}},
        DirCase{"UpWithNoBrowseDir", "", {".."}, "", false, {}},
        DirCase{"RelativeInRoot", "C:\\", {"MODS"}, "C:\\MODS", true, {"C:\\MODS"}},
        DirCase{"RelativeInSubdir",
                "C:\\MUSIC",
                {"MODS"},
                "C:\\MUSIC\\MODS",
                true,
                {"C:\\MUSIC\\MODS"}},
        DirCase{"RelativeTrailingBackslash",
                "C:\\MUSIC",
                {"mods\\"},
                "C:\\MUSIC\\mods",
                true,
                {"C:\\MUSIC\\mods"}},
        DirCase{"Drive", "C:\\MUSIC", {"D:"}, "D:", true, {"D:"}},
        DirCase{"FromRoot", "C:\\MUSIC", {"\\GAMES\\"}, "\\GAMES", true, {"\\GAMES"}},
        DirCase{"DriveKeepsTrailingBackslash",
                "C:\\MUSIC",
                {"D:\\MODS\\"},
                "D:\\MODS\\",
                true,
                {"D:\\MODS\\"}},
        DirCase{"RootAlone", "C:\\MUSIC", {"\\"}, "\\", true, {"\\"}},
        DirCase{"Empty", "C:\\MUSIC", {""}, "C:\\MUSIC", false, {}},
        DirCase{"Dot", "C:\\MUSIC", {"."}, "C:\\MUSIC", false, {}},
        DirCase{
            "InvalidThenEmpty", "C:\\MUSIC", {"NOPE", ""}, "C:\\MUSIC", false, {"C:\\MUSIC\\NOPE"}},
        DirCase{"InvalidThenDot", "C:\\MUSIC", {"X:\\NOPE", "."}, "C:\\MUSIC", false, {"X:\\NOPE"}},
        DirCase{"InvalidThenRelative",
                "C:\\MUSIC",
                {"NOPE", "MODS"},
                "C:\\MUSIC\\MODS",
                true,
                {"C:\\MUSIC\\NOPE", "C:\\MUSIC\\MODS"}},
        DirCase{
            "TooLongIsRefusedNotCut", "C:\\" + kLong, {"ABCDEFGH", ""}, "C:\\" + kLong, false, {}},
        DirCase{"SearchPathJustFits", kDeep, {"ABCDEFG"}, kDeep + "\\ABCDEFG", true,
                {kDeep + "\\ABCDEFG"}},
        DirCase{"SearchPathWouldNotFit", kDeep, {"ABCDEFGH", ""}, kDeep, false, {}}),
    [](const ::testing::TestParamInfo<DirCase>& info) { return info.param.name; });

TEST_F(DialogTest, InvalidEntryShowsTheMessageAndClearsTheArea) {
  fake::world().Dirs = {"C:\\MUSIC"};
  BrowseDir = "C:\\MUSIC";
  // Only one line is scripted, so after the refusal the second read stops the run while the
  // message is on the page.
  fake::world().Lines = {"SOMETHINGLONG"};
  ASSERT_EQ(fake::Run(ChangeDirDialog), Ended::kWaiting);
  const fake::Page& page = fake::world().LastWait;
  // The message has 22 characters, as many as the title it replaces, so nothing of the title is
  // left over.
  EXPECT_EQ(fake::Text(page, 20, 8, 22), " INVALID -- try again ");
  for (int col = 20; col < 42; col++) EXPECT_EQ(Attr(page, col, 8), 0x4F);
  EXPECT_EQ(fake::Text(page, 15, 9, 4), "[.] ");
  // These are the 50 columns of the input field, 19 to 68 on the page and 20 to 69 in the
  // read_line events; the refused text must be gone before the next read.
  EXPECT_EQ(fake::Text(page, 19, 9, 50), std::string(50, ' '));
  EXPECT_EQ(EventsStarting("read_line"),
            (std::vector<std::string>{"read_line 20 10 69 10 4F", "read_line 20 10 69 10 4F"}));
  EXPECT_EQ(BrowseDir, "C:\\MUSIC");
}

}  // namespace
