// SPDX-License-Identifier: GPL-2.0-or-later
// VORK.CFG: the first run, what each line does, the bad files, and saving.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/fat_mount.h"
#include "tests/support/headless.h"
#include "tests/support/users.h"

namespace {

using vt::Frame;
using vt::Options;
using vt::Result;
using vt::RunHeadless;
using vt::TempTree;

Options In(const TempTree& home, const std::string& keys) {
  Options o;
  o.cwd = home.path();
  o.keys = keys;
  return o;
}

// The home directory as DOS sees it with C: the directory that holds it,
// wherever the temporary directory lies and whatever its host names.
std::string DosDir(const TempTree& t) {
  std::string s = "C:" + t.path().substr(t.path().rfind('/'));
  for (char& c : s) c = c == '/' ? '\\' : static_cast<char>(std::toupper(c));
  return s;
}

std::vector<std::string> HostNames(const TempTree& t) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(t.path()))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool ShowsNotice(const Result& run) {
  for (const Frame& f : run.frames)
    if (f.text(26, 11, 28) == "Creating new config file....") return true;
  return false;
}

// Whether any page the run showed holds `text` on one row.
bool Says(const Result& run, const std::string& text) {
  for (const Frame& f : run.frames)
    for (int row = 0; row < 25; ++row)
      if (f.text(0, row, 80).find(text) != std::string::npos) return true;
  return false;
}

TEST(Config, FirstRunShowsTheNoticeWaitsAndCreatesTheFileOnlyAtTheEnd) {
  TempTree home;
  Result waiting = RunHeadless(In(home, ""));
  EXPECT_TRUE(waiting.script_ended);
  EXPECT_TRUE(ShowsNotice(waiting));
  const Frame& f = waiting.last();
  EXPECT_EQ(f.text(32, 12, 13), "(press a key)");
  EXPECT_EQ(f.attr(26, 11), 0x4F);
  EXPECT_FALSE(home.exists("VORK.CFG")) << "nothing is written at start-up";

  // An extended key is taken whole: its second code does not reach the list.
  Options o = In(home, "F1 Esc");
  o.drives = "C=" + home.path().substr(0, home.path().rfind('/'));
  Result run = RunHeadless(o);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(home.read("VORK.CFG"), DosDir(home) + "\r\n\r\nDMP.EXE\r\n1\r\n");
}

TEST(Config, LinesAreTakenAsTheyStand) {
  TempTree home;
  home.file("VORK.CFG", "\\\r\n -S22000 -I7\r\nc:\\players\\dmp.exe /x\r\n0\r\n");
  Result run = RunHeadless(In(home, "Esc"));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_FALSE(ShowsNotice(run));
  EXPECT_EQ(home.read("VORK.CFG"), "\\\r\n -S22000 -I7\r\nc:\\players\\dmp.exe /x\r\n0\r\n");
}

TEST(Config, TheFourthLineSetsTheWindowStyle) {
  const struct {
    const char* file;
    const char* saved_style;
    bool grows;
  } cases[] = {
      {"\\\r\n\r\nDMP.EXE\r\n0\r\n", "0", false},
      {"\\\r\n\r\nDMP.EXE\r\n1\r\n", "1", true},
      {"\\\r\n\r\nDMP.EXE\r\n257\r\n", "1", true},
      {"\\\r\n\r\nDMP.EXE\r\n", "0", false},  // three lines only
      {"\\\r\n\r\nDMP.EXE\r\n  2  \r\n", "2", false},
      {"\\\r\n\r\nDMP.EXE\r\n-1\r\n", "255", false},
      {"\\\r\n\r\nDMP.EXE\r\n00000000000000000000000000000000001\r\n", "1", true},  // a long 1
  };
  for (const auto& c : cases) {
    TempTree home;
    home.file("VORK.CFG", c.file);
    Result run = RunHeadless(In(home, "Esc"));
    EXPECT_EQ(run.exit_code, 1) << c.file;
    int steps = 0;
    for (const Frame& f : run.frames) steps += f.reason == 'D';
    // The main window grows in ten steps, the exit screen in some more.
    EXPECT_EQ(steps > 0, c.grows) << c.file;
    EXPECT_EQ(home.read("VORK.CFG"), std::string("\\\r\n\r\nDMP.EXE\r\n") + c.saved_style + "\r\n");
  }
}

TEST(Config, AFourthLineThatIsNoNumberEndsWith106BeforeTheMainWindow) {
  // A vertical tab is no blank, and a NUL does not end the number.
  const std::string lines[] = {"word", "1x", "99999999999", "--1", "+", "\v5", {'5', '\0', '7'}};
  for (const std::string& line : lines) {
    TempTree home;
    std::string file = "\\\r\n\r\nDMP.EXE\r\n" + line + "\r\n";
    home.file("VORK.CFG", file);
    Result run = RunHeadless(In(home, "Esc"));
    EXPECT_EQ(run.exit_code, 106) << line;
    EXPECT_TRUE(run.tick_vector_restored);
    ASSERT_FALSE(run.frames.empty());
    const Frame& f = run.last();
    EXPECT_EQ(f.cell(40, 12) >> 8, 0x71) << "the desktop is painted, the main window is not";
    EXPECT_NE(f.ch(0, 1), 0xC9);
    EXPECT_EQ(home.read("VORK.CFG"), file) << "nothing is saved";
  }
}

bool ShowsText(const Frame& f, const std::string& text) {
  for (int row = 0; row < 25; ++row)
    if (f.text(0, row, 80).find(text) != std::string::npos) return true;
  return false;
}

TEST(Config, AFileThatOpensButCannotBeReadEndsWithItsRunTimeError) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"four lines", "C:\\GONE\r\n -S22000\r\nDMP.EXE\r\n1\r\n"},
      {"one line", "C:\\GONE"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    TempTree home;
    home.file("VORK.CFG", c.bytes);
    Options o = In(home, "Esc");
    o.env.push_back({"VORK_FAULTS", "read:VORK.CFG"});
    Result run = RunHeadless(o);
    // DOS's read fault is the run-time error's number and so the exit code.
    EXPECT_EQ(run.exit_code, 30) << c.what;
    EXPECT_TRUE(run.tick_vector_restored) << c.what;
    ASSERT_FALSE(run.frames.empty()) << c.what;
    const Frame& f = run.last();
    EXPECT_TRUE(ShowsText(f, "Runtime error 30 ")) << c.what;
    EXPECT_FALSE(ShowsNotice(run)) << c.what;
    EXPECT_NE(f.ch(0, 1), 0xC9) << c.what << ": no main window";
    EXPECT_EQ(home.read("VORK.CFG"), c.bytes) << c.what << ": nothing is saved";
    EXPECT_FALSE(home.exists("VORK.$$$")) << c.what;
  }
}

TEST(Config, BadFilesNeitherCrashNorHang) {
  std::string binary;
  for (int i = 0; i < 256; ++i)
    if (i != '\r' && i != '\n') binary += static_cast<char>(i);
  const struct {
    std::string name;
    std::string bytes;
    int exit_code;
  } cases[] = {
      {"binary bytes", binary + "\r\n" + binary + "\n" + binary + "\r\n1\r\n", 1},
      {"a 1 MB line", std::string(1 << 20, 'A') + "\r\n\r\nDMP.EXE\r\n0\r\n", 1},
      {"no line ends", "C:\\MODS -S22000 DMP.EXE", 1},
      {"CR-only line ends", "\\\r -Q\rDMP.EXE\r0\r", 1},
      {"empty", "", 1},
  };
  for (const auto& c : cases) {
    TempTree home;
    home.file("VORK.CFG", c.bytes);
    Result run = RunHeadless(In(home, "Esc"));
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name;
    EXPECT_FALSE(ShowsNotice(run)) << c.name;
    EXPECT_TRUE(home.exists("VORK.CFG")) << c.name;
  }
}

TEST(Config, ALongLineKeepsItsFirst255Characters) {
  TempTree home;
  std::string options(300, 'x');
  home.file("VORK.CFG", "\\\r\n" + options + "\r\nDMP.EXE\r\n0\r\n");
  RunHeadless(In(home, "Esc"));
  EXPECT_EQ(home.read("VORK.CFG"), "\\\r\n" + options.substr(0, 255) + "\r\nDMP.EXE\r\n0\r\n");
}

TEST(Config, CrOnlyLinesAreLines) {
  TempTree home;
  home.file("VORK.CFG", "\\\r -Q\rDMP.EXE\r0\r");
  RunHeadless(In(home, "Esc"));
  EXPECT_EQ(home.read("VORK.CFG"), "\\\r\n -Q\r\nDMP.EXE\r\n0\r\n");
}

TEST(Config, ADirectoryOrAnUnreadableFileGetsTheNoticeAndIsLeftAlone) {
  {
    TempTree home;
    home.dir("VORK.CFG");
    Result run = RunHeadless(In(home, "x Esc"));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_FALSE(ShowsNotice(run)) << "no new file can be made there";
    EXPECT_TRUE(Says(run, "\\VORK.CFG")) << "the notice names the file";
    EXPECT_TRUE(Says(run, "is not a plain file: it is left as it is, and the"));
    struct stat st;
    ASSERT_EQ(stat((home.path() + "/VORK.CFG").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
  }
  {
    // Root reads any file: the program runs as an ordinary user.
    TempTree home;
    const std::string unreadable = "\\\r\n -KEPT\r\nDMP.EXE\r\n0\r\n";
    home.file("VORK.CFG", unreadable);
    chmod((home.path() + "/VORK.CFG").c_str(), 0200);
    vt::GiveTo(home.path(), vt::OrdinaryUser());
    Options o = In(home, "x Esc");
    o.uid = static_cast<int>(vt::OrdinaryUser());
    Result run = RunHeadless(o);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_FALSE(ShowsNotice(run));
    EXPECT_TRUE(Says(run, "cannot be read: it is left as it is, and the"));
    chmod((home.path() + "/VORK.CFG").c_str(), 0600);
    EXPECT_EQ(home.read("VORK.CFG"), unreadable) << "not replaced by the defaults";
  }
}

TEST(Config, AFailedSaveLeavesThePreviousFileIntactAndSaysSo) {
  // The faults strike the new file the save writes beside the old one.
  for (const char* fault : {"write:.vork-save-", "full:.vork-save-"}) {
    TempTree home;
    // A BrowseDir that is gone makes the save differ from the old file.
    std::string old = "C:\\GONE\r\n -OLD\r\nDMP.EXE\r\n0\r\n";
    home.file("VORK.CFG", old);
    Options o = In(home, "Esc x");
    o.env.push_back({"VORK_FAULTS", fault});
    Result run = RunHeadless(o);
    EXPECT_EQ(run.exit_code, 1) << fault;
    EXPECT_TRUE(run.script_ended == false) << fault << ": the notice took the second key";
    EXPECT_TRUE(Says(run, "\\VORK.CFG")) << fault;
    EXPECT_TRUE(Says(run, "could not be written: the settings of this run")) << fault;
    EXPECT_TRUE(Says(run, "Happy listening!")) << fault << ": the exit screen follows";
    EXPECT_EQ(home.read("VORK.CFG"), old) << fault;
    EXPECT_EQ(HostNames(home), std::vector<std::string>{"VORK.CFG"}) << fault;
  }
}

TEST(Config, AReadOnlyFileStaysAsItIs) {
  TempTree home;
  std::string old = "C:\\GONE\r\n -OLD\r\nDMP.EXE\r\n1\r\n";
  home.file("VORK.CFG", old);
  chmod((home.path() + "/VORK.CFG").c_str(), 0444);
  Result run = RunHeadless(In(home, "Esc"));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(home.read("VORK.CFG"), old);
}

TEST(Config, ADeletedBrowseDirBecomesTheRootAndIsSavedSo) {
  TempTree home;
  home.file("VORK.CFG", "C:\\NO\\SUCH\\DIR\r\n\r\nDMP.EXE\r\n0\r\n");
  Result run = RunHeadless(In(home, "Esc"));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(home.read("VORK.CFG"), "\\\r\n\r\nDMP.EXE\r\n0\r\n");
}

// The settings a save writes in place of this file: its BrowseDir is gone.
const std::string kOldSettings = "C:\\GONE\r\n -OLD\r\nDMP.EXE\r\n0\r\n";
const std::string kSavedSettings = "\\\r\n -OLD\r\nDMP.EXE\r\n0\r\n";

// Runs the menu program in `home` as `user`, its private programs directory
// inside the tree.
Result RunAs(const TempTree& tree, const std::string& home, uid_t user, const std::string& keys) {
  tree.dir("run");
  chmod((tree.path() + "/run").c_str(), 0700);
  vt::GiveTo(tree.path() + "/run", user);
  Options o;
  o.cwd = tree.path() + "/" + home;
  o.keys = keys;
  o.uid = static_cast<int>(user);
  o.env = {{"XDG_RUNTIME_DIR", tree.path() + "/run"}};
  return RunHeadless(o);
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(Config, ASaveKeepsTheModeOfTheFile) {
  for (mode_t mode : {0600, 0640, 0644}) {
    TempTree home;
    home.file("VORK.CFG", kOldSettings);
    chmod((home.path() + "/VORK.CFG").c_str(), mode);
    Result run = RunHeadless(In(home, "Esc"));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(home.read("VORK.CFG"), kSavedSettings) << std::oct << mode;
    EXPECT_EQ(ModeOf(home.path() + "/VORK.CFG"), mode);
    EXPECT_EQ(HostNames(home), std::vector<std::string>{"VORK.CFG"});
  }
}

TEST(Config, TheUsersOwnLinkStaysALinkAndItsTargetIsSaved) {
  TempTree tree;
  tree.file("dotfiles/vork.cfg", kOldSettings);
  chmod((tree.path() + "/dotfiles/vork.cfg").c_str(), 0600);
  tree.dir("home");
  ASSERT_EQ(symlink("../dotfiles/vork.cfg", (tree.path() + "/home/VORK.CFG").c_str()), 0);
  Options o = In(tree, "Esc");
  o.cwd = tree.path() + "/home";
  Result run = RunHeadless(o);
  EXPECT_EQ(run.exit_code, 1);
  struct stat st;
  ASSERT_EQ(lstat((tree.path() + "/home/VORK.CFG").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
  EXPECT_EQ(tree.read("dotfiles/vork.cfg"), kSavedSettings);
  EXPECT_EQ(ModeOf(tree.path() + "/dotfiles/vork.cfg"), 0600u);
  for (const auto& e : std::filesystem::directory_iterator(tree.path() + "/dotfiles"))
    EXPECT_EQ(e.path().filename(), "vork.cfg") << "nothing left beside the target";
}

TEST(Config, ADirectoryThatTakesNoNewFileHasItsWritableFileSavedInPlace) {
  // Root may write any directory: the menu program runs as an ordinary user.
  TempTree tree;
  tree.file("home/VORK.CFG", kOldSettings);
  uid_t user = vt::OrdinaryUser();
  vt::GiveTo(tree.path(), user);
  chmod((tree.path() + "/home").c_str(), 0555);
  Result run = RunAs(tree, "home", user, "Esc");
  chmod((tree.path() + "/home").c_str(), 0755);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(tree.read("home/VORK.CFG"), kSavedSettings);
}

// A refusal of the save where the directory takes no new file: only a file
// of the user's own with one name is written in place; another name of it
// (made by someone else towards the user's precious file) is left alone.
TEST(Config, ADirectoryThatTakesNoNewFileIsWrittenOnlyInAFileWithOneName) {
  const struct {
    const char* what;
    bool file;
    bool second_name;
    const char* keys;
    const char* says;
  } cases[] = {
      {"no file: none can be made", false, false, "x Esc",
       "cannot be made: the directory cannot be written,"},
      {"a file with a second name", true, true, "Esc x",
       "could not be written: the settings of this run"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    uid_t user = vt::OrdinaryUser();
    tree.file("own/precious.txt", kOldSettings);
    tree.dir("home");
    if (c.second_name) {
      ASSERT_EQ(link((tree.path() + "/own/precious.txt").c_str(),
                     (tree.path() + "/home/VORK.CFG").c_str()),
                0);
    }
    vt::GiveTo(tree.path(), user);
    chmod((tree.path() + "/home").c_str(), 0555);
    Result run = RunAs(tree, "home", user, c.keys);
    chmod((tree.path() + "/home").c_str(), 0755);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_FALSE(ShowsNotice(run)) << "no new file is promised";
    EXPECT_TRUE(Says(run, "\\HOME\\VORK.CFG"));
    EXPECT_TRUE(Says(run, c.says));
    EXPECT_EQ(tree.read("own/precious.txt"), kOldSettings) << "the other name's file is untouched";
    EXPECT_EQ(tree.exists("home/VORK.CFG"), c.file);
  }
}

TEST(Config, AFifoIsAFileThatCannotBeOpened) {
  TempTree home;
  ASSERT_EQ(mkfifo((home.path() + "/VORK.CFG").c_str(), 0600), 0);
  // Were it waited on, the program would never show the notice or end.
  Result run = RunHeadless(In(home, "x Esc"));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(Says(run, "is not a plain file"));
  struct stat st;
  ASSERT_EQ(lstat((home.path() + "/VORK.CFG").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left as it is";
}

// What a first start makes, for a second start to read: the notice, then
// the mono switch turned on.
constexpr char kFirstStartKeys[] = "x Alt-A Enter Esc Esc";
const std::string kMonoSettings = " -M\r\nDMP.EXE\r\n1\r\n";

// What a start showed, as far as the settings go.
struct Start {
  int exit_code = -1;
  bool creating = false;     // "Creating new config file...."
  bool not_written = false;  // the save could not be made
  bool any_notice = false;   // a notice of any kind waited for a key
};

Start StartOf(const Result& r) {
  return {r.exit_code, ShowsNotice(r), Says(r, "could not be written"), Says(r, "(press a key)")};
}

// Two starts: the first makes VORK.CFG with the notice, the second takes it
// without one and has the switch.
void ExpectKeptOverTwoStarts(const std::function<Start(const std::string& keys)>& start,
                             const std::function<std::string()>& read) {
  Start first = start(kFirstStartKeys);
  EXPECT_EQ(first.exit_code, 1);
  EXPECT_TRUE(first.creating);
  EXPECT_FALSE(first.not_written) << "the save was made";
  std::string saved = read();
  ASSERT_GE(saved.size(), kMonoSettings.size()) << "[" << saved << "]";
  EXPECT_EQ(saved.substr(saved.size() - kMonoSettings.size()), kMonoSettings) << saved;
  Start second = start("Esc");
  EXPECT_EQ(second.exit_code, 1);
  EXPECT_FALSE(second.any_notice) << "no notice of any kind: the file was taken";
  EXPECT_EQ(read(), saved);
}

// Settings kept where users keep them: a group-shared music directory
// (setgid, group-writable, group not the user's) and umask 002, with
// VORK.CFG in the user's own directory below it or directly in it. A new
// file never gets the group's write bit, which would make it refused.
TEST(Config, SettingsAreKeptInAGroupSharedDirectoryUnderUmask002) {
  vt::Accounts accounts;
  if (!accounts.made) GTEST_SKIP() << accounts.why_not;
  const auto& u = accounts.user;
  for (const char* home : {"srv/music/alice", "srv/music"}) {
    SCOPED_TRACE(home);
    TempTree tree;
    chmod(tree.path().c_str(), 0755);
    tree.dir("srv/music/alice");
    tree.dir("run");
    const std::string at = tree.path() + "/";
    ASSERT_EQ(chown((at + "srv").c_str(), 0, accounts.shared), 0);
    ASSERT_EQ(chmod((at + "srv").c_str(), 02775), 0);
    ASSERT_EQ(chown((at + "srv/music").c_str(), 0, accounts.shared), 0);
    ASSERT_EQ(chmod((at + "srv/music").c_str(), 02775), 0);
    ASSERT_EQ(chown((at + "srv/music/alice").c_str(), u.uid, accounts.shared), 0);
    ASSERT_EQ(chmod((at + "srv/music/alice").c_str(), 02755), 0);
    ASSERT_EQ(chown((at + "run").c_str(), u.uid, u.gid), 0);
    ASSERT_EQ(chmod((at + "run").c_str(), 0700), 0);
    const std::string programs = vt::ProgramsReachableBy(u.uid, at + "dos");
    // The run is the account's own, with its groups; what it showed comes
    // back through a file.
    auto start = [&](const std::string& keys) {
      vt::AsAccount(u, [&] {
        umask(002);
        Options o;
        o.program = programs + "/vorkui.exe";
        o.cwd = at + home;
        o.keys = keys;
        o.env = {{"XDG_RUNTIME_DIR", at + "run"}};
        Start s = StartOf(RunHeadless(o));
        std::ofstream(at + "run/start")
            << s.exit_code << " " << s.creating << " " << s.not_written << " " << s.any_notice;
        return 0;
      });
      Start s;
      std::ifstream(at + "run/start") >> s.exit_code >> s.creating >> s.not_written >> s.any_notice;
      std::filesystem::remove(at + "run/start");
      return s;
    };
    ExpectKeptOverTwoStarts(start, [&] { return tree.read(std::string(home) + "/VORK.CFG"); });
    struct stat st;
    ASSERT_EQ(stat((at + home + "/VORK.CFG").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, u.uid);
    EXPECT_EQ(st.st_gid, accounts.shared) << "the directory's group, as setgid gives it";
    EXPECT_EQ(st.st_mode & 07777, 0644u) << "no group write bit, whatever the umask";
  }
}

// A file system that keeps no modes or owners (FAT) refuses to set them: the
// save is made all the same, and taken at the next start. A real FAT image,
// and a refusal injected where modes could be set.
TEST(Config, SettingsAreKeptWhereModesCannotBeSet) {
  {
    SCOPED_TRACE("fchmod and fchown refused");
    TempTree home;
    auto start = [&](const std::string& keys) {
      Options o = In(home, keys);
      o.env.push_back({"VORK_FAULTS", "chmod:.vork-save-"});
      return StartOf(RunHeadless(o));
    };
    ExpectKeptOverTwoStarts(start, [&] { return home.read("VORK.CFG"); });
  }
  SCOPED_TRACE("a FAT image through FUSE");
  TempTree tree;
  chmod(tree.path().c_str(), 0755);
  uid_t user = vt::OrdinaryUser();
  vt::FatMount fat(tree.path(), "stick", user);
  if (!fat.mounted) GTEST_SKIP() << fat.why_not;
  auto start = [&](const std::string& keys) { return StartOf(RunAs(tree, "stick", user, keys)); };
  ExpectKeptOverTwoStarts(start, [&] { return tree.read("stick/VORK.CFG"); });
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(fat.dir))
    names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"VORK.CFG"}) << "nothing left on the stick";
}

// Another user who may write the directory puts links to one of the user's
// files under the names a save might use; none is followed.
TEST(Config, LinksAnotherUserPlantedAreNeverWrittenThrough) {
  if (!vt::CanSwitchUsers()) GTEST_SKIP() << "needs root to act as two users";
  for (const char* name : {"VORK.CFG", "VORK.$$$", "VORK.TMP", "VORK.BAK", "VORK.CF~"}) {
    SCOPED_TRACE(name);
    TempTree tree;
    uid_t user = vt::OrdinaryUser();
    tree.file("own/letter.txt", kOldSettings);
    tree.dir("home");
    if (std::string(name) != "VORK.CFG") tree.file("home/VORK.CFG", kOldSettings);
    vt::GiveTo(tree.path(), user);
    chmod((tree.path() + "/home").c_str(), 0777);
    std::string link = tree.path() + "/home/" + name;
    ASSERT_EQ(symlink((tree.path() + "/own/letter.txt").c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), vt::kOtherUser, vt::kOtherUser), 0);
    // The user's own VORK.CFG there is read, whoever may write the
    // directory; the other user's link in its place is not.
    Result run = RunAs(tree, "home", user, "x Esc");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_FALSE(ShowsNotice(run));
    EXPECT_EQ(tree.read("own/letter.txt"), kOldSettings) << "the user's file is untouched";
    struct stat st;
    ASSERT_EQ(lstat((tree.path() + "/home/VORK.CFG").c_str(), &st), 0);
    if (std::string(name) == "VORK.CFG") {
      // The link is the other user's: not followed, not replaced.
      EXPECT_TRUE(Says(run, "belongs to another user: it is neither read nor changed,"));
      EXPECT_TRUE(S_ISLNK(st.st_mode) && st.st_uid == vt::kOtherUser) << "the link is still theirs";
    } else {
      EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_uid == user);
      EXPECT_EQ(tree.read("home/VORK.CFG"), kSavedSettings);
    }
  }
}

// The settings name the program a play starts: they are taken only from a
// file no one else could have written; anything else is as good as none,
// and is left as it is: another user's file stays byte for byte theirs.
TEST(Config, SettingsSomeoneElseCouldHaveWrittenAreNotTakenAndLeftAlone) {
  const std::string planted = "\\\r\n -X\r\nC:\\EVIL.EXE\r\n0\r\n";
  enum Whose { kOthers, kOwnOpen, kRootsLinked };
  struct Case {
    const char* what;
    Whose whose;  // all but the user's own need root to make
    mode_t dir_mode;
    const char* says;
  } cases[] = {
      {"another user's in a sticky directory", kOthers, 01777,
       "belongs to another user: it is neither read nor changed,"},
      {"another user's in a directory the user may write", kOthers, 0777,
       "belongs to another user: it is neither read nor changed,"},
      {"the user's own that anyone may write", kOwnOpen, 0755,
       "settings are not kept. Make it yours alone: chmod go-w VORK.CFG"},
      {"root's with a second name elsewhere", kRootsLinked, 0755,
       "has another name, which another user may have made: it is"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.whose != kOwnOpen && !vt::CanSwitchUsers()) continue;
    TempTree tree;
    uid_t user = vt::OrdinaryUser();
    tree.file("home/VORK.CFG", planted);
    vt::GiveTo(tree.path(), user);
    std::string cfg = tree.path() + "/home/VORK.CFG";
    switch (c.whose) {
      case kOthers:
        vt::GiveTo(tree.path() + "/home", 0);
        vt::GiveTo(cfg, vt::kOtherUser);
        break;
      case kOwnOpen: chmod(cfg.c_str(), 0666); break;
      case kRootsLinked:
        vt::GiveTo(cfg, 0);
        ASSERT_EQ(link(cfg.c_str(), (tree.path() + "/elsewhere").c_str()), 0);
        break;
    }
    chmod((tree.path() + "/home").c_str(), c.dir_mode);
    struct stat before;
    ASSERT_EQ(stat(cfg.c_str(), &before), 0);
    // The defaults the run has differ from what the file holds.
    Result run = RunAs(tree, "home", user, "x Esc");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_FALSE(ShowsNotice(run)) << "no new file is made";
    EXPECT_TRUE(Says(run, "\\HOME\\VORK.CFG")) << "the notice names the file";
    EXPECT_TRUE(Says(run, c.says));
    EXPECT_FALSE(Says(run, "EVIL")) << "nothing of it is taken";
    EXPECT_EQ(tree.read("home/VORK.CFG"), planted) << "left byte for byte";
    struct stat after;
    ASSERT_EQ(stat(cfg.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree.path() + "/home"), {}), 1)
        << "nothing made beside it";
  }
}

// The menu program started by hand, headless, in `home`, with `keys`.
struct Spawner {
  std::string program = vt::DosProgram("vorkui.exe");
  std::string token = "Vk1995";
  std::vector<std::string> env;
  std::string cwd;
  Spawner(const TempTree& home, const std::string& keys) : cwd(home.path()) {
    home.file("keys", keys);
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("VORK_", 0) != 0) env.push_back(*e);
    env.push_back("VORK_DISPLAY=headless");
    env.push_back("VORK_KEYS=" + home.path() + "/keys");
    env.push_back("VORK_CLOCK=1995-09-23 13:00:00");
  }
  pid_t Start() {
    std::vector<char*> envp;
    for (auto& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    char* argv[] = {program.data(), token.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }
};

long long NowUs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000LL + ts.tv_nsec / 1000;
}

// How long a whole run takes here, so that signals can fall all over one.
long long WholeRunUs(Spawner& spawn, const TempTree& home) {
  long long t0 = NowUs();
  pid_t pid = spawn.Start();
  int status = 0;
  waitpid(pid, &status, 0);
  long long whole_us = NowUs() - t0;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_EQ(home.read("VORK.CFG"), kSavedSettings);
  return whole_us;
}

// One run from the old settings, sent sig after_us into it; its wait status.
int SignalledRun(Spawner& spawn, const TempTree& home, long long after_us, int sig) {
  home.file("VORK.CFG", kOldSettings);
  pid_t pid = spawn.Start();
  usleep(static_cast<useconds_t>(after_us));
  kill(pid, sig);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// kill -9 at any moment of a run, the save included: VORK.CFG is the old
// file or the whole new one, and what a killed save left is never listed
// and never stands in the way of the next save, which clears it away.
TEST(Config, AKillDuringTheSaveNeverLosesOrShowsAnything) {
  TempTree home;
  home.file("VORK.CFG", kOldSettings);
  Spawner spawn(home, "Esc");
  long long whole_us = WholeRunUs(spawn, home);

  int saved = 0;
  constexpr int kRuns = 40;
  for (int i = 0; i < kRuns; ++i) {
    // The later part of a run holds the save: most kills fall there.
    SignalledRun(spawn, home, whole_us * (50 + i * 60 / kRuns) / 100, SIGKILL);
    std::string now = home.read("VORK.CFG");
    EXPECT_TRUE(now == kOldSettings || now == kSavedSettings) << "run " << i << ": [" << now << "]";
    saved += now == kSavedSettings;
    for (const auto& name : HostNames(home))
      EXPECT_TRUE(name == "VORK.CFG" || name == "keys" || name.rfind(".vork-save-", 0) == 0)
          << name;
  }
  // Whatever was left, the listing does not show it and the next save works.
  home.file("VORK.CFG", kOldSettings);
  Result run = RunHeadless(In(home, "Esc"));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(home.read("VORK.CFG"), kSavedSettings);
  for (const Frame& f : run.frames)
    for (int row = 0; row < 25; ++row)
      EXPECT_EQ(f.text(0, row, 80).find("VORK-S"), std::string::npos) << f.text(0, row, 80);
  EXPECT_EQ(HostNames(home), (std::vector<std::string>{"VORK.CFG", "keys"}));
  RecordProperty("runs_killed_after_their_save", saved);
}

// SIGTERM or a hang-up at any moment of a run: the save is never cut off
// half way, so nothing is ever left beside VORK.CFG, and a run that had its
// settings ends as a quit does, with them saved.
TEST(Config, SigtermOrAHangUpNeverCutsASaveShort) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    TempTree home;
    home.file("VORK.CFG", kOldSettings);
    Spawner spawn(home, "Esc");
    long long whole_us = WholeRunUs(spawn, home);
    constexpr int kRuns = 50;
    for (int i = 0; i < kRuns; ++i) {
      int status = SignalledRun(spawn, home, whole_us * (30 + i * 80 / kRuns) / 100, sig);
      std::string now = home.read("VORK.CFG");
      // Before the settings are loaded the signal ends the run at once.
      bool ended_early = WIFSIGNALED(status) && WTERMSIG(status) == sig;
      EXPECT_TRUE(ended_early || (WIFEXITED(status) && WEXITSTATUS(status) == 1)) << "run " << i;
      EXPECT_EQ(now, ended_early ? kOldSettings : kSavedSettings) << "run " << i;
      EXPECT_EQ(HostNames(home), (std::vector<std::string>{"VORK.CFG", "keys"})) << "run " << i;
    }
  }
}

}  // namespace
