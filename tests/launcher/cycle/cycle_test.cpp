// SPDX-License-Identifier: GPL-2.0-or-later
// The launcher with real processes: its own copy of the programs in a host
// tree, the fixture standing in for the menu program, the player and (where
// the test only needs to see what it gets) the interpreter.
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "modgen.h"
#include "tests/support/fixture_log.h"
#include "tests/support/headless.h"
#include "tests/support/users.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

using vt::Field;

struct Cycle : ::testing::Test {
  vt::TempTree tree;
  std::vector<std::pair<std::string, std::string>> env;

  void SetUp() override {
    unsetenv("COMSPEC");
    tree.dir("home");
    Install("prog/VORK.EXE", vt::DosProgram("VORK.EXE"));
  }
  void Install(const std::string& rel, const std::string& from) {
    fs::path to = fs::path(tree.path()) / rel;
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  }
  void Fixture(const std::string& rel) { Install(rel, FIXTURE_PROGRAM); }
  void RealInterpreter() { Install("prog/COMMAND.COM", vt::DosProgram("COMMAND.COM")); }
  // The launcher in prog/ with drive C: the whole tree, started in home.
  vt::Options FromHome(const Strings& args = {}) const {
    vt::Options o;
    o.program = tree.path() + "/prog/VORK.EXE";
    o.args = args;
    o.drives = "C=" + tree.path();
    o.cwd = tree.path() + "/home";
    return o;
  }
  vt::Result Launch(const Strings& args = {}) {
    vt::Options o = FromHome(args);
    o.env = env;
    o.env.push_back({"FIXTURE_LOG", tree.path() + "/log"});
    return vt::RunHeadless(o);
  }
  // DOS names match in any case, and a program may write either.
  bool Exists(const std::string& rel) const {
    fs::path p = fs::path(tree.path()) / rel;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(p.parent_path(), ec))
      if (strcasecmp(e.path().filename().c_str(), p.filename().c_str()) == 0) return true;
    return false;
  }
  std::string Read(const std::string& rel) const {
    fs::path p = fs::path(tree.path()) / rel;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(p.parent_path(), ec))
      if (strcasecmp(e.path().filename().c_str(), p.filename().c_str()) == 0)
        return tree.read(fs::relative(e.path(), tree.path()).string());
    return "(missing)";
  }
  Strings Runs(const std::string& name) const {
    Strings out;
    std::istringstream in(tree.exists("log") ? tree.read("log") : "");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(name + " ", 0) == 0) out.push_back(line);
    return out;
  }
};

TEST_F(Cycle, StatusOfTheMenuProgramDecides) {
  struct Case {
    const char* plan;
    bool goes_on;
    bool batch;
  } cases[] = {
      {"0", false, false},    {"1", false, false},   {"2", false, false},
      {"3", true, false},     {"play", true, true},  {"4", true, false},
      {"255", true, false},   {"break", true, false}, {"crash", true, false},
  };
  // Only a batch file that the run wrote is played.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plan);
    fs::remove(tree.path() + "/log");
    Fixture("home/vorkui.exe");
    Fixture("prog/COMMAND.COM");
    env = {{"FIXTURE_VORKUI", c.plan}};
    vt::Result r = Launch();
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(Runs("VORKUI.EXE").size(), c.goes_on ? 2u : 1u);
    Strings batch = Runs("COMMAND.COM");
    ASSERT_EQ(batch.size(), c.batch ? 1u : 0u);
    if (c.batch) {
      // Named by its full path beside the menu program, run where the user started.
      EXPECT_EQ(Field(batch[0], "tail"), "/C C:\\HOME\\rundmp.bat ");
      EXPECT_EQ(Field(batch[0], "count"), "22");
      EXPECT_EQ(Field(batch[0], "dir"), "C:\\HOME");
    }
  }
}

TEST_F(Cycle, MenuProgramGetsTheTokenWhateverTheLauncherWasGiven) {
  Fixture("home/vorkui.exe");
  Fixture("prog/COMMAND.COM");
  env = {{"FIXTURE_VORKUI", "4,1"}};
  vt::Result r = Launch({"--", "."});
  EXPECT_EQ(r.exit_code, 0);
  Strings menu = Runs("VORKUI.EXE");
  ASSERT_EQ(menu.size(), 2u);
  for (const auto& run : menu) {
    EXPECT_EQ(Field(run, "count"), "7");
    EXPECT_EQ(Field(run, "tail"), " Vk1995");
    EXPECT_EQ(Field(run, "fcb1"), "@:VK1995     ");
    EXPECT_EQ(Field(run, "fcb2"), "@:           ");
    EXPECT_EQ(Field(run, "args"), "Vk1995");
  }
}

// The launcher's own command line, as a host program's: the answers end it
// before any program starts; a directory is where it starts, as if it had
// been started there.
TEST_F(Cycle, CommandLineAnswersOrNamesTheStartDirectory) {
  tree.dir("home/sub dir");
  tree.file("home/FILE.TXT", "x");
  struct Case {
    Strings args;
    int code;
    std::string says;  // on standard error; empty: nothing
    int menu_runs;
    std::string menu_dir;  // ending in '~': an alias of that form
  } cases[] = {
      {{"-h"}, 0, "", 0, ""},
      {{"x", "--version"}, 0, "", 0, ""},
      {{"-", "--help"}, 0, "", 0, ""},
      {{"--HELP"}, 2, "vork: unknown option '--HELP' (see vork --help)\n", 0, ""},
      {{"--versio"}, 2, "vork: unknown option '--versio' (see vork --help)\n", 0, ""},
      {{"sub dir", "."}, 2, "vork: one directory only: 'sub dir' and '.' (see vork --help)\n", 0, ""},
      {{"help"}, 1, "vork: 'help': No such file or directory\n", 0, ""},
      {{""}, 1, "vork: '': No such file or directory\n", 0, ""},
      {{"FILE.TXT"}, 1, "vork: 'FILE.TXT': not a directory\n", 0, ""},
      {{"--", "-h"}, 1, "vork: '-h': No such file or directory\n", 0, ""},
      {{"sub dir"}, 0, "", 1, "C:\\HOME\\SUB~"},
      {{tree.path()}, 0, "", 1, "C:\\"},
      {{"--", ".."}, 0, "", 1, "C:\\"},
  };
  Fixture("prog/vorkui.exe");
  RealInterpreter();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    fs::remove(tree.path() + "/log");
    env = {{"FIXTURE_VORKUI", "1"}};
    vt::Result r = Launch(c.args);
    EXPECT_EQ(r.exit_code, c.code);
    EXPECT_EQ(r.stderr_text, c.says);
    Strings menu = Runs("VORKUI.EXE");
    ASSERT_EQ(menu.size(), static_cast<size_t>(c.menu_runs));
    if (c.menu_runs) {
      std::string dir = Field(menu[0], "dir");
      // An alias's hash is the names code's business: only its form here.
      if (c.menu_dir.back() == '~')
        EXPECT_TRUE(dir.rfind(c.menu_dir, 0) == 0 && dir.size() == c.menu_dir.size() + 4) << dir;
      else
        EXPECT_EQ(dir, c.menu_dir);
      EXPECT_EQ(Field(menu[0], "tail"), " Vk1995");
    }
  }
}

// The real menu program, started in the directory the command line names:
// the settings it makes are there, and the directory it was started from
// has none.
TEST_F(Cycle, StartedInADirectoryItsSettingsAreThere) {
  tree.dir("home/mods");
  Install("prog/vorkui.exe", vt::DosProgram("vorkui.exe"));
  RealInterpreter();
  vt::Options o = FromHome({"mods"});
  o.keys = "x Esc";  // past the first run's notice, then quit
  vt::Result r = vt::RunHeadless(o);
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(tree.read("home/mods/VORK.CFG"), "C:\\HOME\\MODS\r\n\r\nDMP.EXE\r\n1\r\n");
  EXPECT_FALSE(tree.exists("home/VORK.CFG"));
}

TEST_F(Cycle, MenuProgramOnPathIsFound) {
  Fixture("prog/vorkui.exe");
  RealInterpreter();
  vt::Result r = Launch();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Runs("VORKUI.EXE").size(), 1u);
  EXPECT_EQ(r.line_output, "");
}

TEST_F(Cycle, MenuProgramThatCannotBeLoadedIsPassedOverForTheOneOnPath) {
  tree.file("home/vorkui.exe", "not a program\r\n");
  chmod((tree.path() + "/home/vorkui.exe").c_str(), 0755);
  Fixture("prog/vorkui.exe");
  RealInterpreter();
  vt::Result r = Launch();
  EXPECT_EQ(r.exit_code, 0);
  Strings menu = Runs("VORKUI.EXE");
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(Field(menu[0], "tail"), " Vk1995");
  EXPECT_EQ(r.line_output, "");
}

TEST_F(Cycle, MenuProgramFoundNowhereGoesToTheInterpreter) {
  Fixture("prog/COMMAND.COM");
  vt::Result r = Launch();
  EXPECT_EQ(r.exit_code, 0);
  Strings runs = Runs("COMMAND.COM");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(Field(runs[0], "tail"), "/C vorkui.exe  Vk1995");
  EXPECT_EQ(Field(runs[0], "count"), "21");

  // The real interpreter says so in its own words, and the launcher ends.
  RealInterpreter();
  r = Launch();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.line_output, "Bad command or file name\r\n");
}

TEST_F(Cycle, PlayRequestRunsThePlayerAndCleansUp) {
  Fixture("home/vorkui.exe");
  Fixture("prog/DMP.EXE");
  RealInterpreter();
  tree.file("home/VORK.CFG", "kept\r\n");
  env = {{"FIXTURE_VORKUI", "play,play,1"},
         {"FIXTURE_BATCH", "@echo off|DMP.EXE @VORKTMP.TMP -S22000 -X"}};
  vt::Result r = Launch();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.line_output, "");
  Strings player = Runs("DMP.EXE");
  ASSERT_EQ(player.size(), 2u);
  EXPECT_EQ(Field(player[0], "tail"), " @VORKTMP.TMP -S22000 -X");
  EXPECT_EQ(Field(player[0], "fcb1"), "@:@VORKTMPTMP");
  EXPECT_EQ(Field(player[0], "fcb2"), "@:-S22000    ");
  EXPECT_EQ(Field(player[0], "list"), "C:\\SONG.MOD");
  Strings menu = Runs("VORKUI.EXE");
  ASSERT_EQ(menu.size(), 3u);
  EXPECT_EQ(Field(player[0], "dir"), Field(menu[0], "dir"));
  EXPECT_FALSE(Exists("home/vorktmp.tmp"));
  EXPECT_FALSE(Exists("home/rundmp.bat"));
  EXPECT_EQ(tree.read("home/VORK.CFG"), "kept\r\n");
}

// The real programs: the player renders where the user started, so a
// relative DMP_WAV lands there and not beside the programs.
TEST_F(Cycle, ARelativeWavFileLandsInTheStartDirectory) {
  for (const char* p : {"vorkui.exe", "COMMAND.COM", "DMP.EXE"}) Install(std::string("prog/") + p, vt::DosProgram(p));
  modgen::Song song;
  song.samples.push_back(modgen::Tone("sine", modgen::Wave::kSine, 32, 8, 4));
  modgen::Pattern& pattern = song.AddPattern();
  pattern.at(0, 0) = {12, 1, 0, 0};
  pattern.at(3, 3) = {modgen::kNoNote, 0, 0xD, 0};  // four rows
  song.orders = {0};
  std::vector<uint8_t> mod = modgen::WriteMod(song);
  tree.file("music/A.MOD", std::string(mod.begin(), mod.end()));
  tree.file("home/VORK.CFG", "C:\\MUSIC\r\n -S8000 -L\r\nDMP.EXE\r\n0\r\n");
  // [C:\] . .. A.MOD: Enter plays it; the next start quits.
  vt::Options o = FromHome();
  o.keys = "Down Down Down Enter Esc";
  o.env = {{"DMP_WAV", "out.wav"}};
  vt::Result r = vt::RunHeadless(o);
  EXPECT_EQ(r.exit_code, 0) << r.line_output;
  ASSERT_TRUE(tree.exists("home/out.wav")) << r.line_output;
  std::string wav = tree.read("home/out.wav");
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_GT(wav.size(), 44u) << "the module's sound";
  EXPECT_FALSE(Exists("prog/out.wav"));
}

// A play whose player is nowhere: the interpreter's words stay on the
// screen, below the exit screen, for 3 s before the next menu program draws.
// (A key ends the wait sooner: the terminal tests.)
TEST_F(Cycle, APlayThatCouldNotStartLeavesItsLinesReadable) {
  for (const char* p : {"vorkui.exe", "COMMAND.COM"}) Install(std::string("prog/") + p, vt::DosProgram(p));
  tree.file("music/A.MOD", "a");
  tree.file("home/VORK.CFG", "C:\\MUSIC\r\n\r\nC:\\NOWHERE\\DMP.EXE\r\n0\r\n");
  vt::Options o = FromHome();
  o.keys = "Down Down Down Enter Esc";
  vt::Result r = vt::RunHeadless(o);
  EXPECT_EQ(r.exit_code, 0);
  const vt::Frame* said = nullptr;
  const vt::Frame* next = nullptr;
  for (const vt::Frame& f : r.frames) {
    if (!said && f.text(0, 23, 80).find("Bad command or file name") != std::string::npos &&
        f.text(0, 24, 80).find("(press a key)") != std::string::npos)
      said = &f;
    else if (said && !next && f.pid != said->pid)
      next = &f;
  }
  ASSERT_NE(said, nullptr) << r.line_output;
  ASSERT_NE(next, nullptr) << "the menu program again";
  EXPECT_GE(next->ms - said->ms, 3000);
  EXPECT_LT(next->ms - said->ms, 3300);
}

TEST_F(Cycle, DirectoryMadeCurrentByTheBatchDoesNotMoveTheNextStart) {
  Fixture("prog/vorkui.exe");
  RealInterpreter();
  tree.file("home/SUB/vorktmp.tmp", "the user's\r\n");
  env = {{"FIXTURE_VORKUI", "play-own,1"}, {"FIXTURE_BATCH", "@echo off|CD SUB"}};
  vt::Result r = Launch();
  EXPECT_EQ(r.exit_code, 0);
  // The clean-up ran where the menu program wrote, nowhere else.
  EXPECT_EQ(Read("home/SUB/vorktmp.tmp"), "the user's\r\n");
  EXPECT_FALSE(Exists("prog/vorktmp.tmp"));
  EXPECT_FALSE(Exists("prog/rundmp.bat"));
  Strings menu = Runs("VORKUI.EXE");
  ASSERT_EQ(menu.size(), 2u);
  EXPECT_EQ(Field(menu[1], "dir"), Field(menu[0], "dir"));
  EXPECT_EQ(Field(menu[0], "dir"), "C:\\HOME");
}

TEST_F(Cycle, CleanUpLeavesWhatIsNotAPlainFile) {
  Fixture("home/vorkui.exe");
  Fixture("prog/COMMAND.COM");
  env = {{"FIXTURE_VORKUI", "play,4,1"}};

  tree.file("home/vorktmp.tmp/inside.txt", "x");  // a directory of that name
  vt::Result r = Launch();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(Exists("home/vorktmp.tmp/inside.txt"));
  EXPECT_FALSE(Exists("home/rundmp.bat"));
  EXPECT_EQ(Runs("VORKUI.EXE").size(), 3u);

  fs::remove_all(tree.path() + "/home/vorktmp.tmp");
  fs::remove(tree.path() + "/log");
  tree.file("home/vorktmp.tmp", "read-only\r\n");
  chmod((tree.path() + "/home/vorktmp.tmp").c_str(), 0444);
  r = Launch();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Read("home/vorktmp.tmp"), "read-only\r\n");
  EXPECT_FALSE(Exists("home/rundmp.bat"));
  EXPECT_EQ(Runs("VORKUI.EXE").size(), 3u) << "the next cycles go on";
}

TEST_F(Cycle, MenuProgramThatAlwaysFailsDoesNotCycleForEver) {
  Fixture("home/vorkui.exe");
  Fixture("prog/COMMAND.COM");
  env = {{"FIXTURE_VORKUI", "106,106,106,106,106,106,106"}};
  vt::Result r = Launch();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Runs("VORKUI.EXE").size(), 3u);
  EXPECT_EQ(Runs("COMMAND.COM").size(), 0u) << "no batch file was written";
}

TEST_F(Cycle, CtrlCReachesTheLauncherAndIsIgnored) {
  Fixture("home/vorkui.exe");
  Fixture("prog/COMMAND.COM");
  env = {{"FIXTURE_VORKUI", "break-all,1"}};
  vt::Result r = Launch();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Runs("VORKUI.EXE").size(), 2u);
  EXPECT_EQ(Runs("COMMAND.COM").size(), 0u) << "no batch file was written";
}

TEST_F(Cycle, InstalledWhereTheUserCannotWrite) {
  Install("prefix/VORK.EXE", vt::DosProgram("VORK.EXE"));
  Install("prefix/COMMAND.COM", vt::DosProgram("COMMAND.COM"));
  Fixture("prefix/vorkui.exe");
  Fixture("prefix/DMP.EXE");
  std::string prefix = tree.path() + "/prefix";
  tree.dir("run");
  chmod((tree.path() + "/run").c_str(), 0700);
  // Not the user's: root's installation run by an ordinary user, or without
  // root one of the user's own without the write bit.
  uid_t user = vt::OrdinaryUser();
  if (vt::CanSwitchUsers()) {
    vt::GiveTo(tree.path(), user);
    vt::GiveTo(prefix, 0);
  } else {
    chmod(prefix.c_str(), 0555);
  }
  const char* old_run = std::getenv("XDG_RUNTIME_DIR");
  std::string saved = old_run ? old_run : "";
  setenv("XDG_RUNTIME_DIR", (tree.path() + "/run").c_str(), 1);

  env = {{"FIXTURE_VORKUI", "play-own,255,1"},
         {"FIXTURE_BATCH", "@echo off|DMP.EXE @VORKTMP.TMP -X"}};
  vt::Options o;
  o.program = prefix + "/VORK.EXE";
  o.args = {};
  o.drives = "C=" + tree.path();
  o.cwd = tree.path() + "/home";
  o.env = env;
  o.env.push_back({"FIXTURE_LOG", tree.path() + "/log"});
  o.env.push_back({"XDG_RUNTIME_DIR", tree.path() + "/run"});
  o.uid = static_cast<int>(user);
  vt::Result r = vt::RunHeadless(o);
  if (old_run)
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
  chmod(prefix.c_str(), 0755);

  EXPECT_EQ(r.exit_code, 0);
  Strings player = Runs("DMP.EXE");
  ASSERT_EQ(player.size(), 1u) << "the failed start must not play the old list again";
  EXPECT_EQ(Field(player[0], "tail"), " @VORKTMP.TMP -X");
  EXPECT_EQ(Field(player[0], "list"), "C:\\SONG.MOD") << "read from the player's own directory";
  EXPECT_EQ(Runs("VORKUI.EXE").size(), 3u);
  EXPECT_EQ(r.line_output, "") << "no batch step after the failed start";
  EXPECT_TRUE(Exists("run/vork/VORK.EXE")) << "the user's own programs directory";
  EXPECT_FALSE(Exists("run/vork/vorktmp.tmp"));
  EXPECT_FALSE(Exists("run/vork/rundmp.bat"));
  EXPECT_FALSE(Exists("prefix/vorktmp.tmp"));
  EXPECT_FALSE(Exists("home/vorktmp.tmp"));
}

}  // namespace

// A start directory that anyone may write (sticky, as /tmp) holding
// another user's vorkui.exe, rundmp.bat, DMP.EXE and COMMAND.COM, and one
// holding an old DOS player that is no host program: the user's own cycle
// plays, and nothing planted runs.
struct SharedStart : Cycle {
  uid_t user = vt::OrdinaryUser();

  void Plant(const std::string& rel, const std::string& bytes, mode_t mode) {
    tree.file(rel, bytes);
    std::string at = tree.path() + "/" + rel;
    chmod(at.c_str(), mode);
    // Another user's under root; without root, one that anyone may write.
    if (vt::CanSwitchUsers())
      vt::GiveTo(at, vt::kOtherUser);
    else
      chmod(at.c_str(), 0777);
  }
  void SetUpPrograms() {
    Fixture("prog/vorkui.exe");
    Fixture("prog/DMP.EXE");
    RealInterpreter();
    env = {{"FIXTURE_VORKUI", "play-own,1"},
           {"FIXTURE_BATCH", "@echo off|DMP.EXE @VORKTMP.TMP -X"}};
  }
  // Makes `start` the start directory, planted or not, handed to the user.
  void SetUpStart(const std::string& start, bool planted) {
    tree.dir(start);
    vt::GiveTo(tree.path(), user);
    std::string dir = tree.path() + "/" + start;
    if (planted) {
      if (vt::CanSwitchUsers()) vt::GiveTo(dir, 0);
      chmod(dir.c_str(), 01777);
      std::string script = "#!/bin/sh\necho \"$0\" >> '" + tree.path() + "/pwned'\n";
      for (const char* name : {"vorkui.exe", "DMP.EXE", "COMMAND.COM"})
        Plant(start + "/" + name, script, 0755);
      Plant(start + "/rundmp.bat", "@ECHO planted batch file\r\n", 0644);
    } else {
      tree.file(start + "/DMP.EXE", "MZ an old DOS player\r\n");
      chmod((dir + "/DMP.EXE").c_str(), 0644);
      vt::GiveTo(dir + "/DMP.EXE", user);
    }
  }
  vt::Options LaunchIn(const std::string& start) {
    vt::Options o;
    o.program = tree.path() + "/prog/VORK.EXE";
    o.args = {};
    o.drives = "C=" + tree.path();
    o.cwd = tree.path() + "/" + start;
    o.env = env;
    o.env.push_back({"FIXTURE_LOG", tree.path() + "/log"});
    o.uid = static_cast<int>(user);
    return o;
  }
  void ExpectTheUsersCycle(const vt::Result& r, const std::string& passed_over) {
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    Strings menu = Runs("VORKUI.EXE");
    ASSERT_EQ(menu.size(), 2u);
    for (const auto& run : menu) EXPECT_EQ(Field(run, "at"), "C:\\PROG\\VORKUI.EXE");
    Strings player = Runs("DMP.EXE");
    ASSERT_EQ(player.size(), 1u);
    EXPECT_EQ(Field(player[0], "at"), "C:\\PROG\\DMP.EXE");
    EXPECT_EQ(Field(player[0], "list"), "C:\\SONG.MOD");
    EXPECT_FALSE(tree.exists("pwned")) << tree.read("pwned");
    EXPECT_EQ(r.line_output, passed_over);
  }
};

const char kPassedOverPlanted[] =
    "Passed over C:\\SHARED\\DMP.EXE: belongs to another user\r\n";

TEST_F(SharedStart, PlantedProgramsAreNotRunAndTheUsersCyclePlays) {
  SetUpPrograms();
  SetUpStart("shared", true);
  // The batch file runs in the start directory, where the interpreter
  // tries the planted player first and passes over it aloud; the launcher
  // passes over the planted menu program without a word.
  ExpectTheUsersCycle(vt::RunHeadless(LaunchIn("shared")), kPassedOverPlanted);
}

TEST_F(SharedStart, APlayerTheHostCannotLoadIsPassedOver) {
  SetUpPrograms();
  SetUpStart("music", false);
  ExpectTheUsersCycle(vt::RunHeadless(LaunchIn("music")), "");
}

// Over a whole cycle started in such a directory, the only programs the
// host is asked to start are the session's own.
TEST_F(SharedStart, OnlyTheSessionsOwnProgramsAreStarted) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  SetUpPrograms();
  SetUpStart("shared", true);
  std::string trace = tree.path() + "/execve.trace";
  vt::Options o = LaunchIn("shared");
  o.program = "/usr/bin/strace";
  o.args = {"-f", "-qq", "-y", "-e", "trace=execve,execveat", "-o", trace,
            tree.path() + "/prog/VORK.EXE"};
  vt::Result r = vt::RunHeadless(o);
  if (!tree.exists("execve.trace") || tree.read("execve.trace").find("execve") == std::string::npos)
    GTEST_SKIP() << "strace cannot trace here: " << r.stderr_text;
  ExpectTheUsersCycle(r, kPassedOverPlanted);
  std::istringstream in(tree.read("execve.trace"));
  std::string line;
  Strings started;
  while (std::getline(in, line)) {
    size_t call = line.find("execve");
    if (call == std::string::npos) continue;
    // A program run from its descriptor: execveat(3</its/path>, "", ...).
    bool by_fd = line.compare(call, 9, "execveat(") == 0;
    size_t open = line.find(by_fd ? '<' : '"', call);
    size_t close = line.find(by_fd ? '>' : '"', open + 1);
    ASSERT_NE(close, std::string::npos) << line;
    started.push_back(line.substr(open + 1, close - open - 1));
  }
  const std::string prog = tree.path() + "/prog/";
  Strings own = {prog + "VORK.EXE", prog + "vorkui.exe", prog + "COMMAND.COM", prog + "DMP.EXE"};
  for (const auto& path : started)
    EXPECT_NE(std::find(own.begin(), own.end(), path), own.end()) << "started " << path;
  for (const auto& path : own)
    EXPECT_NE(std::find(started.begin(), started.end(), path), started.end()) << path << " never started";
}

// The predictable private programs directory $TMPDIR/vork-UID, made first
// by someone else, a link, or open to others: never used, and never the
// shared installation either; a fresh one of an unforeseeable name takes
// its place. Each test's TMPDIR is in its own tree.
struct SquattedPrivateDir : Cycle {
  const uid_t kUser = 61190;
  std::string squatted;
  std::string saved_tmpdir, saved_run;
  bool had_tmpdir = false, had_run = false;

  void SetUp() override {
    if (!vt::CanSwitchUsers()) GTEST_SKIP() << "needs root to act as another user";
    Cycle::SetUp();
    if (const char* v = std::getenv("TMPDIR")) had_tmpdir = true, saved_tmpdir = v;
    if (const char* v = std::getenv("XDG_RUNTIME_DIR")) had_run = true, saved_run = v;
    unsetenv("XDG_RUNTIME_DIR");
    Install("prefix/VORK.EXE", vt::DosProgram("VORK.EXE"));
    Install("prefix/COMMAND.COM", vt::DosProgram("COMMAND.COM"));
    Fixture("prefix/vorkui.exe");
    Fixture("prefix/DMP.EXE");
    tree.dir("tmp");
    tree.dir("decoy");
    vt::GiveTo(tree.path(), kUser);
    vt::GiveTo(tree.path() + "/prefix", 0);
    chmod((tree.path() + "/decoy").c_str(), 0700);
    env = {{"FIXTURE_VORKUI", "play-own,1"},
           {"FIXTURE_BATCH", "@echo off|DMP.EXE @VORKTMP.TMP -X"}};
  }
  void TearDown() override {
    if (!vt::CanSwitchUsers()) return;
    if (had_tmpdir) setenv("TMPDIR", saved_tmpdir.c_str(), 1);
    else unsetenv("TMPDIR");
    if (had_run) setenv("XDG_RUNTIME_DIR", saved_run.c_str(), 1);
  }
  // Takes the predictable name in tmpdir.
  void Squat(const std::string& tmpdir, const std::string& form) {
    squatted = tmpdir + "/vork-" + std::to_string(kUser);
    std::error_code ec;
    fs::remove_all(squatted, ec);
    if (form == "a link") {
      ASSERT_EQ(symlink((tree.path() + "/decoy").c_str(), squatted.c_str()), 0);
      ASSERT_EQ(lchown(squatted.c_str(), kUser, kUser), 0);
      return;
    }
    ASSERT_EQ(mkdir(squatted.c_str(), 0700), 0);
    uid_t owner = form == "another user's" ? vt::kOtherUser : kUser;
    ASSERT_EQ(chown(squatted.c_str(), owner, owner), 0);
    if (form == "open to others") chmod(squatted.c_str(), 0755);
  }
  vt::Result LaunchAsTheUser(const std::string& tmpdir) {
    setenv("TMPDIR", tmpdir.c_str(), 1);
    vt::Options o;
    o.program = tree.path() + "/prefix/VORK.EXE";
    o.args = {};
    o.drives = "C=" + tree.path();
    o.cwd = tree.path() + "/home";
    o.env = env;
    o.env.push_back({"FIXTURE_LOG", tree.path() + "/log"});
    o.env.push_back({"TMPDIR", tmpdir});
    o.uid = static_cast<int>(kUser);
    return vt::RunHeadless(o);
  }
};

TEST_F(SquattedPrivateDir, AFreshOneIsMadeAndTheCyclePlays) {
  for (const char* form : {"another user's", "a link", "open to others"}) {
    SCOPED_TRACE(form);
    fs::remove(tree.path() + "/log");
    Squat(tree.path() + "/tmp", form);
    vt::Result r = LaunchAsTheUser(tree.path() + "/tmp");
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    Strings player = Runs("DMP.EXE");
    ASSERT_EQ(player.size(), 1u) << r.stderr_text;
    EXPECT_EQ(Field(player[0], "list"), "C:\\SONG.MOD");
    EXPECT_EQ(Field(player[0], "at").rfind("C:\\TMP\\", 0), 0u) << Field(player[0], "at");
    EXPECT_EQ(Runs("VORKUI.EXE").size(), 2u);
    EXPECT_TRUE(fs::is_empty(tree.path() + "/decoy")) << "nothing went where the link leads";
    EXPECT_TRUE(fs::is_empty(squatted)) << "nothing went into the squatted directory";
    for (const auto& e : fs::directory_iterator(tree.path() + "/tmp"))
      EXPECT_EQ(e.path(), squatted) << "the fresh one goes with the session";
    EXPECT_FALSE(Exists("prefix/vorktmp.tmp"));
  }
}

TEST_F(SquattedPrivateDir, WhenNoneCanBeMadeVorkSaysSoAndEnds) {
  tree.dir("closed");  // root's, not the user's to write
  Squat(tree.path() + "/closed", "another user's");
  vt::Result r = LaunchAsTheUser(tree.path() + "/closed");
  EXPECT_NE(r.exit_code, 0);
  EXPECT_EQ(r.stderr_text.rfind("vork: cannot make a private directory for the play list", 0), 0u)
      << r.stderr_text;
  EXPECT_EQ(std::count(r.stderr_text.begin(), r.stderr_text.end(), '\n'), 1);
  EXPECT_TRUE(Runs("VORKUI.EXE").empty()) << "no browser that cannot play";
}
