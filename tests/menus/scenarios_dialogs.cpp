// SPDX-License-Identifier: GPL-2.0-or-later
// The File menu's two dialogs in the real program, on host trees mounted as
// drives C: and D:.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/headless.h"

namespace {

using vt::Frame;
using vt::Options;
using vt::Result;
using vt::RunHeadless;
using vt::TempTree;

// Runs the program headless against two temporary host trees and checks the screens and the saved
// configuration that result. The constructor writes VORK.CFG and the sample files, run() plays a
// key script on those trees, and at() and SavedBrowseDir() reduce the outcome to the last screen
// or the first line of VORK.CFG. Runs of one object share its trees, so a VORK.CFG saved by one
// run is what the next one starts from. ListShows, RowOf and Shown then read the list out of a
// frame.
struct Drives {
  TempTree c, d;
  explicit Drives(const std::string& browse = "C:\\", const std::string& windows = "0") {
    // VORK.CFG is four CRLF lines in a fixed order: browse directory, player options (empty here),
    // player command, window style.
    c.file("VORK.CFG", browse + "\r\n\r\nDMP.EXE\r\n" + windows + "\r\n");
    c.file("SONG.MOD", "m");
    c.file("TUNE.S3M", "s");
    // A directory whose name matches *.MOD, so the mask test can tell that directories are
    // filtered as well as files.
    c.dir("OLD.MOD");
    c.dir("MUSIC");
    c.dir("MUSIC/MODS");
    c.file("MUSIC/MODS/DEEP.MOD", "d");
    // MODS also exists under MUSIC and on D:, with a different file in each, so a path resolved
    // from the wrong place shows the wrong list.
    c.dir("MODS");
    c.file("MODS/IN.MOD", "i");
    c.dir("GAMES");
    c.file("GAMES/PLAY.XM", "p");
    d.dir("MODS");
    d.file("MODS/OND.MOD", "o");
    d.file("TOP.XM", "t");
  }
  Result run(const std::string& keys) const {
    Options o;
    o.keys = keys;
    o.cwd = c.path();
    o.drives = "C=" + c.path() + ";D=" + d.path();
    return RunHeadless(o);
  }
  Frame at(const std::string& keys) const {
    Result r = run(keys);
    // The script has to run out while the program still waits for a key. An early exit fails here
    // with its exit code and error text, and the empty check below then avoids asking for the last
    // of no frames.
    EXPECT_TRUE(r.script_ended) << keys << ": exit " << r.exit_code << " " << r.stderr_text;
    return r.frames.empty() ? Frame() : r.last();
  }
  // BrowseDir as the program saved it on the way out.
  std::string SavedBrowseDir(const std::string& keys) const {
    // Alt-X makes the program leave and save. Its normal exit code is 1, not 0.
    Result r = run(keys + " Alt-X");
    EXPECT_EQ(r.exit_code, 1) << keys;
    std::string cfg = c.read("VORK.CFG");
    return cfg.substr(0, cfg.find("\r\n"));
  }
};

// Text with the character 0 of untouched cells shown as the blank it looks like.
std::string Shown(const Frame& f, int col, int row, int len) {
  std::string s = f.text(col, row, len);
  for (char& c : s)
    if (c == '\0') c = ' ';
  return s;
}

// The list rows (2 to 22) hold `name` somewhere.
bool ListShows(const Frame& f, const std::string& name) {
  for (int row = 2; row <= 22; row++)
    if (f.text(0, row, 80).find(name) != std::string::npos) return true;
  return false;
}

// The list row holding `name`, or -1.
int RowOf(const Frame& f, const std::string& name, int* col = nullptr) {
  for (int row = 2; row <= 22; row++) {
    size_t at = f.text(0, row, 80).find(name);
    if (at != std::string::npos) {
      // The column is written only on a match, so the caller's value stays as it was when -1 is
      // returned.
      if (col) *col = static_cast<int>(at);
      return row;
    }
  }
  return -1;
}

TEST(ChangeDirDialogRun, PathFormsGiveTheNewBrowseDir) {
  struct Case {
    const char* start;
    const char* typed;
    const char* saved;
  };
  // The saved form depends on what was typed: ".." from C:\MODS leaves a bare "C:", "MODS\" loses
  // its backslash when joined to the current directory, and "\GAMES" is kept without a drive.
  const Case cases[] = {
      {"C:\\MODS", "..", "C:"},
      {"C:\\", "MODS", "C:\\MODS"},
      {"C:\\MUSIC", "MODS", "C:\\MUSIC\\MODS"},
      {"C:\\MUSIC", "MODS\\", "C:\\MUSIC\\MODS"},
      {"C:\\MUSIC", "D:", "D:"},
      {"C:\\MUSIC", "\\GAMES", "\\GAMES"},
      {"C:\\MUSIC", "", "C:\\MUSIC"},
      {"C:\\MUSIC", ".", "C:\\MUSIC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " + " + c.typed);
    // Fresh trees for each case, because the run before has rewritten VORK.CFG.
    Drives drives(c.start);
    EXPECT_EQ(drives.SavedBrowseDir(std::string("Alt-F c \"") + c.typed + "\" Enter Esc"), c.saved);
  }
}

TEST(ChangeDirDialogRun, NewDirectoryIsListedWithTheFileMenuStillOpen) {
  Drives drives("C:\\");
  Frame f = drives.at("Alt-F c \"MUSIC\\MODS\" Enter");
  EXPECT_TRUE(ListShows(f, "DEEP.MOD"));
  EXPECT_FALSE(ListShows(f, "TUNE.S3M"));
  EXPECT_EQ(f.text(2, 4, 16), "Change directory");
  // The shift drops the foreground colour, so the hot letter's 0x3B and the other letters' 0x30
  // would both count as highlighted.
  EXPECT_EQ(f.attr(2, 4) >> 4, 3) << "the item that ran is still highlighted";
  EXPECT_EQ(f.ch(0, 1), 0xC9);
  Frame other = drives.at("Alt-F c \"D:\" Enter Esc");
  EXPECT_TRUE(ListShows(other, "TOP.XM"));
  Frame games = drives.at("Alt-F c \"\\GAMES\" Enter Esc");
  EXPECT_TRUE(ListShows(games, "PLAY.XM"));
}

TEST(ChangeDirDialogRun, TheNeighbouringMenuOpensOverTheNewList) {
  // C:\ lists GAMES MODS MUSIC OLD.MOD under the File menu; D:\ lists MODS TOP.XM.
  for (const char* dialog : {"c \"D:\\\" Enter", "f \"*.XM\" Enter"}) {
    for (const char* move : {"Right", "Left"}) {
      Drives drives("C:\\");
      std::string keys = std::string("Alt-F ") + dialog + " " + move;
      Frame f = drives.at(keys);
      // These names were on the screen when the File menu opened. They would come back if closing
      // the menu restored cells saved before the dialog changed the list.
      for (const char* old : {"GAMES", "MUSIC", "OLD.MOD"})
        EXPECT_FALSE(ListShows(f, old)) << keys << ": " << old << " is not in the list";
      EXPECT_EQ(f.ch(0, 1), 0xC9) << keys << ": the main window's corner, the File menu gone";
    }
  }
}

TEST(ChangeDirDialogRun, DriveWithTrailingBackslashIsTakenAsTyped) {
  Drives drives("C:\\MUSIC");
  // The change of directory takes D:\MODS\, so BrowseDir keeps the backslash.
  EXPECT_EQ(drives.SavedBrowseDir("Alt-F c \"D:\\MODS\\\" Enter Esc"), "D:\\MODS\\");
}

TEST(ChangeDirDialogRun, InvalidThenEmptyLeavesEverythingAsItWas) {
  Drives drives("C:\\");
  // A change of directory clears the tags, so tagging first makes an unwanted change visible when
  // the screens are compared.
  const std::string tagged = "PgDn Space Space";
  Frame before = drives.at(tagged);
  Frame invalid = drives.at(tagged + " Alt-F c \"NOSUCH\" Enter");
  EXPECT_EQ(invalid.text(20, 8, 22), " INVALID -- try again ");
  EXPECT_EQ(invalid.attr(20, 8), 0x4F);
  // The first Enter is refused, the second accepts the now empty line and leaves the dialog, and
  // Esc closes the menu.
  Frame after = drives.at(tagged + " Alt-F c \"NOSUCH\" Enter Enter Esc");
  for (int i = 0; i < 2000; i++)
    ASSERT_EQ(after.cells[i], before.cells[i]) << i % 80 << "," << i / 80;
  EXPECT_EQ(drives.SavedBrowseDir("Alt-F c \"NOSUCH\" Enter \"..\\NO\" Enter Enter Esc"), "C:\\");
}

TEST(ChangeDirDialogRun, AChangeClearsTheTagsSoTheNextSpaceGivesOne) {
  Drives drives("C:\\MODS");
  // IN.MOD and DEEP.MOD are the last entries of their directories.
  Frame f = drives.at("PgDn Space Space Alt-F c \"\\MUSIC\\MODS\" Enter Esc PgDn Space");
  int col = 0;
  int row = RowOf(f, "DEEP.MOD", &col);
  // Stops here on -1, which is no row to read from.
  ASSERT_GE(row, 0);
  std::string line = Shown(f, col, row, 38);
  // The tag marks follow the first 22 characters of the entry. With no tag both searches find
  // nothing and the string ends up empty, so the comparison fails cleanly. A count carried over
  // from the two earlier Spaces would show a higher number than 1.
  std::string tags = line.substr(22);
  tags.erase(0, tags.find_first_not_of(' '));
  tags.erase(tags.find_last_not_of(' ') + 1);
  EXPECT_EQ(tags, "1") << line;
}

TEST(FileMaskDialogRun, MaskListsMatchingFilesAndDirectoriesAndAllDrives) {
  Drives drives("C:\\");
  Frame all = drives.at("");
  Frame mod = drives.at("Alt-F f \"*.MOD\" Enter Esc");
  EXPECT_TRUE(ListShows(mod, "SONG.MOD"));
  EXPECT_TRUE(ListShows(mod, "OLD.MOD"));
  EXPECT_FALSE(ListShows(mod, "TUNE.S3M"));
  // The trailing blank keeps a longer word that begins with MUSIC from matching.
  EXPECT_FALSE(ListShows(mod, "MUSIC "));
  for (const char* drive : {"[C:\\]", "[D:\\]"}) {
    EXPECT_TRUE(ListShows(all, drive)) << drive;
    EXPECT_TRUE(ListShows(mod, drive)) << drive;
  }
  // Back to every entry; a slot blanked meanwhile may keep the list's own blank.
  Frame back = drives.at("Alt-F f \"*.MOD\" Enter Alt-F f Enter Esc");
  for (int row = 1; row < 25; row++) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Shown(back, 0, row, 80), Shown(all, 0, row, 80));
    // Colours are compared only where a visible character stands, since blanks may differ.
    for (int col = 0; col < 80; col++)
      if (back.ch(col, row) > ' ') {
        EXPECT_EQ(back.attr(col, row), all.attr(col, row)) << col;
      }
  }
}

TEST(FileMaskDialogRun, GrowingWindowsEndOnTheSameScreen) {
  for (const char* keys : {"Alt-F f \"*.MOD\" Enter", "Alt-F c \"MODS\" Enter",
                           "Alt-F c \"NOSUCH\" Enter Enter", "Alt-F a"}) {
    SCOPED_TRACE(keys);
    Drives drawn("C:\\", "0"), growing("C:\\", "1");
    Frame a = drawn.at(keys), b = growing.at(keys);
    // Compares rows 0 to 23 and leaves out the bottom row.
    for (int i = 0; i < 24 * 80; i++) ASSERT_EQ(a.cells[i], b.cells[i]) << i % 80 << "," << i / 80;
  }
}

TEST(LineInput, WrapsInItsAreaAndStopsAt126Characters) {
  Drives drives("C:\\");
  // The change-directory area is 50 columns wide (console columns 20 to 69).
  auto area = [](const Frame& f) { return Shown(f, 19, 9, 50); };
  auto typed = [](int n) { return "\"" + std::string(n, 'x') + "\""; };
  EXPECT_EQ(area(drives.at("Alt-F c " + typed(49))), std::string(49, 'x') + " ");
  // 60 characters in a 50-column area: the first 50 fill it, it starts again empty, and 10 remain
  // visible. 126 leave 26 after two fillings, and 140 look the same because input stops at 126.
  EXPECT_EQ(area(drives.at("Alt-F c " + typed(60))), std::string(10, 'x') + std::string(40, ' '));
  EXPECT_EQ(area(drives.at("Alt-F c " + typed(126))), std::string(26, 'x') + std::string(24, ' '));
  EXPECT_EQ(area(drives.at("Alt-F c " + typed(140))), std::string(26, 'x') + std::string(24, ' '));
  // The characters before the wrap still count: 60 typed, 10 rubbed out.
  std::string back;
  // As many Backspaces as characters typed, going back across the wrap at 50. One x left over
  // would put xMUSIC on the line, which is no directory here.
  for (int i = 0; i < 55; i++) back += " Backspace";
  EXPECT_EQ(drives.SavedBrowseDir("Alt-F c " + typed(55) + back + " \"MUSIC\" Enter Esc"),
            "C:\\MUSIC");
}

}  // namespace
