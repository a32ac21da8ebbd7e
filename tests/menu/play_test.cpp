// SPDX-License-Identifier: GPL-2.0-or-later
// Enter: the play list and the batch file, byte for byte, and what Enter
// does when nothing is tagged.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/headless.h"
#include "tests/support/users.h"

namespace {

using vt::Frame;
using vt::Options;
using vt::Result;
using vt::RunHeadless;
using vt::TempTree;

// C: is the tree; the program starts in C:\HOME with its programs in C:\PROGS
// and browses C:\MODS, where the list reads [C:\] . .. A.MOD B.MOD C.MOD SUB.
struct Machine {
  TempTree tree;
  explicit Machine(const std::string& browse = "C:\\MODS", const std::string& options = "") {
    tree.dir("HOME");
    tree.dir("PROGS");
    tree.file("MODS/A.MOD", "aaaa");
    tree.file("MODS/B.MOD", "bbbbbb");
    tree.file("MODS/C.MOD", "cc");
    tree.dir("MODS/SUB");
    tree.dir("EMPTY");
    tree.file("SONG.MOD", "song");
    tree.file("HOME/VORK.CFG", browse + "\r\n" + options + "\r\nDMP.EXE\r\n0\r\n");
  }
  Options options(const std::string& keys) const {
    Options o;
    o.keys = keys;
    o.drives = "C=" + tree.path();
    o.cwd = tree.path() + "/HOME";
    o.env.push_back({"VORK_PROGRAMS", tree.path() + "/PROGS"});
    return o;
  }
  std::string list() const { return tree.read("PROGS/vorktmp.tmp"); }
  std::string batch() const { return tree.read("PROGS/rundmp.bat"); }
};

TEST(Play, TaggedFilesGoInPlayOrderAndTheBatchFileStartsThePlayer) {
  Machine m("C:\\MODS", " -S22000 -I7");
  // Down to A.MOD; Space tags A = 1 and moves to B; B = 2; back up to A: A = 3.
  Result run = RunHeadless(m.options("Down Down Down Space Space Up Up Space Enter"));
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(m.list(), "C:\\MODS\\A.MOD\r\nC:\\MODS\\B.MOD\r\nC:\\MODS\\A.MOD\r\n");
  EXPECT_EQ(m.batch(), "@echo off\r\nDMP.EXE @VORKTMP.TMP -S22000 -I7\r\nC:\r\nCD C:\\HOME\r\n");
  // CloseDown ran: the settings are saved in the home directory.
  EXPECT_EQ(m.tree.read("HOME/VORK.CFG"), "C:\\MODS\r\n -S22000 -I7\r\nDMP.EXE\r\n0\r\n");
}

// Files that hold three numbers play at each of them, the third included,
// after Backspace as well. The list reads [C:\] . .. A.MOD B.MOD C.MOD SUB;
// Space tags and moves down.
TEST(Play, EveryNumberOfAFilePlaysInItsPlace) {
  struct Case {
    const char* what;
    const char* keys;
    const char* played;  // the files of the play list, in order
  } cases[] = {
      {"A 1 3 5, B 2 4, C 6", "Down Down Down Space Space Up Up Space Space Up Up Space Down Space",
       "ABABAC"},
      {"A 1 2 3, B 4", "Down Down Down Space Up Space Up Space Space", "AAAB"},
      {"C 1, A 2 4 6, B 3 5, then Backspace on C",
       "Down Down Down Down Down Space Up Up Up Space Space Up Up Space Space Up Up Space "
       "Down Backspace",
       "ABABA"},
      {"A 1 3 5, B 2 4 6, C 7, then Backspace on A",
       "Down Down Down Space Space Up Up Space Space Up Up Space Space Space Up Up Up Backspace",
       "ABABBC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    Result run = RunHeadless(m.options(std::string(c.keys) + " Enter"));
    EXPECT_EQ(run.exit_code, 3);
    std::string want;
    for (const char* f = c.played; *f; ++f) want += std::string("C:\\MODS\\") + *f + ".MOD\r\n";
    EXPECT_EQ(m.list(), want);
  }
}

TEST(Play, TagsPlayWhereverTheHighlightIs) {
  Machine m;
  Result run = RunHeadless(m.options("Down Down Down Down Space Down Enter"));  // B, then on SUB
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(m.list(), "C:\\MODS\\B.MOD\r\n");
}

TEST(Play, EnterAndEscWriteTheSameSettings) {
  Machine a(" C:\\MODS", " -Q -M"), b(" C:\\MODS", " -Q -M");  // a BrowseDir that is no directory
  // Listed from the root of C:, where SONG.MOD is the sixth entry.
  EXPECT_EQ(RunHeadless(a.options("Down Down Down Down Down Enter")).exit_code, 3);
  EXPECT_EQ(RunHeadless(b.options("Esc")).exit_code, 1);
  EXPECT_EQ(a.tree.read("HOME/VORK.CFG"), b.tree.read("HOME/VORK.CFG"));
  EXPECT_EQ(a.tree.read("HOME/VORK.CFG"), "\\\r\n -Q -M\r\nDMP.EXE\r\n0\r\n");
}

TEST(Play, FullPathsOfARootADirectoryAndTheRootOfTheCurrentDrive) {
  const struct {
    const char* browse;
    const char* keys;  // to SONG.MOD, or to A.MOD in MODS
    const char* line;
  } cases[] = {
      {"C:\\", "Down Down Down Down Down Enter", "C:\\SONG.MOD\r\n"},
      {"\\", "Down Down Down Down Down Enter", "\\SONG.MOD\r\n"},
      {"C:\\MODS", "Down Down Down Enter", "C:\\MODS\\A.MOD\r\n"},
  };
  for (const auto& c : cases) {
    Machine m(c.browse);
    Result run = RunHeadless(m.options(c.keys));
    EXPECT_EQ(run.exit_code, 3) << c.browse;
    EXPECT_EQ(m.list(), c.line) << c.browse;
  }
}

TEST(Play, EmptyOptionsEndLineTwoRightAfterTheList) {
  Machine m;
  RunHeadless(m.options("Down Down Down Enter"));
  EXPECT_EQ(m.batch(), "@echo off\r\nDMP.EXE @VORKTMP.TMP\r\nC:\r\nCD C:\\HOME\r\n");
}

TEST(Play, ALongCommandLineIsCutAt255) {
  std::string options;
  while (options.size() < 250) options += " -S22000";
  Machine m("C:\\MODS", options.substr(0, 250));
  RunHeadless(m.options("Down Down Down Enter"));
  std::string batch = m.batch();
  size_t start = batch.find("\r\n") + 2;
  size_t end = batch.find("\r\n", start);
  EXPECT_EQ(end - start, 255u);
}

TEST(Play, WithNothingTaggedEnterOnADirectoryOrDriveMovesThere) {
  const struct {
    const char* keys;
    const char* shows;  // an entry of the new listing
    int row;
  } cases[] = {
      {"Down Down Down Down Down Down Enter", ".", 3},  // SUB: "." and ".." then nothing
      {"Enter", "EMPTY", 3},                            // [C:\]: the root of C:
  };
  for (const auto& c : cases) {
    Machine m;
    Result run = RunHeadless(m.options(c.keys));
    EXPECT_TRUE(run.script_ended) << c.keys;
    EXPECT_FALSE(m.tree.exists("PROGS/vorktmp.tmp")) << "as Space, nothing is written";
    EXPECT_FALSE(m.tree.exists("PROGS/rundmp.bat"));
    const Frame& f = run.last();
    EXPECT_EQ(f.text(1, c.row, 12).substr(0, std::string(c.shows).size()), c.shows) << c.keys;
    for (const Frame& g : run.frames) EXPECT_NE(g.text(27, 11, 25), "-=! No files selected !=-");
  }
}

TEST(Play, NothingToPlayShowsTheBoxAndRestoresTheScreenExactly) {
  // D: is empty: the list is [C:\] and NO FILES.
  TempTree c, d;
  c.file("VORK.CFG", "D:\\\r\n\r\nDMP.EXE\r\n0\r\n");
  Options o;
  o.drives = "C=" + c.path() + ";D=" + d.path();
  o.cwd = c.path();
  o.env.push_back({"VORK_PROGRAMS", c.path()});
  o.keys = "Down Enter tick x";
  Result run = RunHeadless(o);
  ASSERT_TRUE(run.script_ended);
  std::vector<const Frame*> waits;
  const Frame* box = nullptr;
  for (const Frame& f : run.frames) {
    if (f.reason == 'K') waits.push_back(&f);
    if (f.text(27, 11, 25) == "-=! No files selected !=-") box = &f;
  }
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->attr(27, 11), 0x4F);
  EXPECT_EQ(box->ch(26, 10), 0xC9);
  EXPECT_EQ(box->attr(53, 11), 0) << "shadow";
  ASSERT_GE(waits.size(), 3u);
  const Frame& before = *waits[waits.size() - 3];  // the list, before Enter
  const Frame& after = *waits.back();              // the list again, after the key
  for (int row = 0; row < 24; ++row)
    for (int col = 0; col < 80; ++col) ASSERT_EQ(after.cell(col, row), before.cell(col, row)) << col << "," << row;
  EXPECT_EQ(run.last().text(1, 3, 8), "NO FILES");
  EXPECT_EQ(c.read("vorktmp.tmp"), "");
}

TEST(Play, EnterOnADirectoryIsSpaceWhateverDriveTheProgramsAreOn) {
  // BrowseDir "\" names no drive; the programs are on D:. Into MODS, then
  // back out by "..": [C:\] [D:\] EMPTY HOME MODS, then [C:\] [D:\] . .. A.MOD.
  const struct {
    const char* keys;
    int row;
    const char* shows;
  } cases[] = {
      {"Down Down Down Down %", 6, "A.MOD"},
      {"Down Down Down Down % Down Down Down %", 4, "EMPTY"},
  };
  for (const auto& c : cases) {
    std::vector<Frame> last;
    for (const char* key : {"Enter", "Space"}) {
      TempTree tree, progs;
      tree.file("MODS/A.MOD", "a");
      tree.dir("EMPTY");
      tree.file("HOME/VORK.CFG", "\\\r\n\r\nDMP.EXE\r\n0\r\n");
      Options o;
      o.drives = "C=" + tree.path() + ";D=" + progs.path();
      o.cwd = tree.path() + "/HOME";
      o.env.push_back({"VORK_PROGRAMS", progs.path()});
      std::string keys = c.keys;
      for (size_t at; (at = keys.find('%')) != std::string::npos;) keys.replace(at, 1, key);
      o.keys = keys;
      Result run = RunHeadless(o);
      ASSERT_TRUE(run.script_ended) << keys;
      EXPECT_EQ(run.last().text(1, c.row, 12).substr(0, std::string(c.shows).size()), c.shows)
          << keys;
      EXPECT_FALSE(progs.exists("vorktmp.tmp")) << keys;
      last.push_back(run.last());
    }
    for (int row = 0; row < 24; ++row)
      EXPECT_EQ(last[0].text(0, row, 80), last[1].text(0, row, 80)) << c.keys << " row " << row;
  }
}

TEST(Play, TheBatchFileNamesTheDriveOfTheProgramsDirectory) {
  // In a directory of D:, or in D:'s root, which is held as D:\ so that
  // making it current reaches the root and not D:'s current directory.
  for (const char* progs : {"PROGS", ""}) {
    SCOPED_TRACE(progs);
    TempTree c, d;
    c.file("MODS/A.MOD", "a");
    c.file("VORK.CFG", "C:\\MODS\r\n\r\nDMP.EXE\r\n0\r\n");
    d.dir("PROGS");
    d.dir("AAA");
    Options o;
    o.drives = "C=" + c.path() + ";D=" + d.path();
    o.cwd = c.path();
    o.env.push_back({"VORK_PROGRAMS", *progs ? d.path() + "/" + progs : d.path()});
    // D:'s current directory is made AAA first; then back to C:\MODS, A.MOD.
    // (Entering a drive keeps the highlight where it is.)
    o.keys = "Down Enter Down Enter Enter Down Down Enter Down Down Down Down Enter";
    Result run = RunHeadless(o);
    EXPECT_EQ(run.exit_code, 3);
    std::string at = *progs ? std::string(progs) + "/" : "";
    EXPECT_EQ(d.read(at + "vorktmp.tmp"), "C:\\MODS\\A.MOD\r\n");
    EXPECT_EQ(d.read(at + "rundmp.bat"), "@echo off\r\nDMP.EXE @VORKTMP.TMP\r\nD:\r\nCD C:\\\r\n");
    EXPECT_FALSE(d.exists("AAA/vorktmp.tmp"));
    EXPECT_FALSE(c.exists("MODS/vorktmp.tmp"));
  }
}

TEST(Play, WithoutAProgramsDirectoryBothFilesGoToTheCurrentDirectory) {
  Machine m;
  // The programs' directory named is a plain file: no directory of that name.
  std::string progs = m.tree.path() + "/PROGS.TXT";
  m.tree.file("PROGS.TXT", "not a directory");
  Options o = m.options("Down Down Down Enter");
  o.env = {{"VORK_PROGRAMS", progs}};
  Result run = RunHeadless(o);
  EXPECT_EQ(run.exit_code, 3);
  EXPECT_EQ(m.tree.read("MODS/vorktmp.tmp"), "C:\\MODS\\A.MOD\r\n");
  EXPECT_EQ(m.tree.read("MODS/rundmp.bat"), "@echo off\r\nDMP.EXE @VORKTMP.TMP\r\nC:\r\nCD C:\\HOME\r\n");
  EXPECT_EQ(m.tree.read("PROGS.TXT"), "not a directory");
}

// A programs directory that others may write: links another user put under
// the names of the play list and the batch file are never written through.
TEST(Play, LinksAnotherUserPlantedForTheListAndTheBatchAreNotFollowed) {
  if (!vt::CanSwitchUsers()) GTEST_SKIP() << "needs root to plant another user's links";
  Machine m;
  m.tree.file("letter.txt", "the user's own");
  m.tree.file("notes.txt", "the user's own too");
  chmod((m.tree.path() + "/PROGS").c_str(), 0777);
  for (const auto& [name, target] : {std::pair<std::string, std::string>{"vorktmp.tmp", "letter.txt"},
                                     {"rundmp.bat", "notes.txt"}}) {
    std::string link = m.tree.path() + "/PROGS/" + name;
    ASSERT_EQ(symlink((m.tree.path() + "/" + target).c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), vt::kOtherUser, vt::kOtherUser), 0);
  }
  // Refused, the play list cannot be written: said, and nothing is played.
  Result run = RunHeadless(m.options("Down Down Down Enter x"));
  EXPECT_TRUE(run.script_ended);
  bool said = false;
  for (const Frame& f : run.frames)
    said = said || f.text(0, 11, 80).find("Cannot write C:\\PROGS\\vorktmp.tmp") != std::string::npos;
  EXPECT_TRUE(said);
  EXPECT_EQ(m.tree.read("letter.txt"), "the user's own");
  EXPECT_EQ(m.tree.read("notes.txt"), "the user's own too");
  struct stat st;
  EXPECT_EQ(lstat((m.tree.path() + "/PROGS/vorktmp.tmp").c_str(), &st), 0) << "their link is not deleted either";
}

// A play list or batch file that cannot be written (a full disk, a write
// fault) is said in one line, nothing is left to be played, and the browser
// comes back as it was, tags and all.
TEST(Play, AListOrBatchThatCannotBeWrittenIsSaidAndTheBrowserStays) {
  const struct {
    const char* fault;
    const char* said;
  } cases[] = {
      {"full:vorktmp.tmp", "Cannot write C:\\PROGS\\vorktmp.tmp: access denied or the disk is full"},
      {"write:vorktmp.tmp", "Cannot write C:\\PROGS\\vorktmp.tmp: the disk is full or cannot be written"},
      {"full:rundmp.bat", "Cannot write C:\\PROGS\\rundmp.bat: access denied or the disk is full"},
      {"write:rundmp.bat", "Cannot write C:\\PROGS\\rundmp.bat: the disk is full or cannot be written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    Machine m;
    // A = 1 and B = 2, then Enter; a key closes the box.
    Options o = m.options("Down Down Down Space Space Enter x");
    o.env.push_back({"VORK_FAULTS", c.fault});
    Result run = RunHeadless(o);
    EXPECT_TRUE(run.script_ended) << "the program goes on, exit code " << run.exit_code;
    std::vector<const Frame*> waits;
    const Frame* box = nullptr;
    for (const Frame& f : run.frames) {
      if (f.reason == 'K') waits.push_back(&f);
      if (!box && f.text(0, 11, 80).find(c.said) != std::string::npos) box = &f;
    }
    ASSERT_NE(box, nullptr) << run.last().text(0, 11, 80);
    for (int row : {10, 12})
      EXPECT_EQ(box->text(0, row, 80).find("Cannot"), std::string::npos) << "one line";
    ASSERT_GE(waits.size(), 3u);
    const Frame& before = *waits[waits.size() - 3];  // tagged, before Enter
    const Frame& after = *waits.back();              // after the box is gone
    for (int row = 0; row < 24; ++row) EXPECT_EQ(after.text(0, row, 80), before.text(0, row, 80)) << row;
    EXPECT_EQ(after.text(1, 5, 35), "A.MOD                4            1") << "tags kept";
    EXPECT_EQ(after.text(1, 6, 35), "B.MOD                6            2");
    EXPECT_FALSE(m.tree.exists("PROGS/vorktmp.tmp"));
    EXPECT_FALSE(m.tree.exists("PROGS/rundmp.bat"));
  }
}

}  // namespace
