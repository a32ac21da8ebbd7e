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
  vt::Result Launch(const Strings& args = {}) {
    vt::Options o;
    o.program = tree.path() + "/prog/VORK.EXE";
    o.args = args;
    o.drives = "C=" + tree.path();
    o.cwd = tree.path() + "/home";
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
      EXPECT_EQ(Field(batch[0], "tail"), "/C rundmp.bat ");
      EXPECT_EQ(Field(batch[0], "count"), "14");
    }
  }
}

TEST_F(Cycle, MenuProgramGetsTheTokenWhateverTheLauncherWasGiven) {
  Fixture("home/vorkui.exe");
  Fixture("prog/COMMAND.COM");
  env = {{"FIXTURE_VORKUI", "4,1"}};
  vt::Result r = Launch({"/C", "x.bat", "3", "Vk1995"});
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

TEST_F(Cycle, ArgumentsOtherThanAFirstHelpOrVersionAreIgnored) {
  const Strings cases[] = {{"-h"}, {"--HELP"}, {"help"}, {"--versio"}, {"-", "--help"},
                           {"x", "--version"}, {""}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0]);
    fs::remove(tree.path() + "/log");
    Fixture("home/vorkui.exe");
    env = {{"FIXTURE_VORKUI", "1"}};
    vt::Result r = Launch(args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(Runs("VORKUI.EXE").size(), 1u) << "the menu program starts as without arguments";
    EXPECT_EQ(r.line_output, "");
  }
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

TEST_F(SharedStart, PlantedProgramsAreNotRunAndTheUsersCyclePlays) {
  SetUpPrograms();
  SetUpStart("shared", true);
  // The batch file runs from the programs' directory, so what lies in the
  // start directory is never even a candidate there; the launcher passes
  // over the planted menu program without a word.
  ExpectTheUsersCycle(vt::RunHeadless(LaunchIn("shared")), "");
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
  ExpectTheUsersCycle(r, "");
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

// The predictable private programs directory /tmp/vork-UID, made first by
// someone else, a link, or open to others: never used, and never the shared
// installation either; a fresh one of an unforeseeable name takes its place.
struct SquattedPrivateDir : Cycle {
  // A user of each test alone, so that its name in /tmp is no other test's
  // (the tests run side by side).
  const uid_t kUser = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())
                              .find("NoneCanBeMade") != std::string::npos
                          ? 61191
                          : 61190;
  const std::string squatted = "/tmp/vork-" + std::to_string(kUser);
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
    std::error_code ec;
    fs::remove_all(squatted, ec);
    if (had_tmpdir) setenv("TMPDIR", saved_tmpdir.c_str(), 1);
    else unsetenv("TMPDIR");
    if (had_run) setenv("XDG_RUNTIME_DIR", saved_run.c_str(), 1);
  }
  void Squat(const std::string& form) {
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
    Squat(form);
    vt::Result r = LaunchAsTheUser(tree.path() + "/tmp");
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    Strings player = Runs("DMP.EXE");
    ASSERT_EQ(player.size(), 1u) << r.stderr_text;
    EXPECT_EQ(Field(player[0], "list"), "C:\\SONG.MOD");
    EXPECT_EQ(Field(player[0], "at").rfind("C:\\TMP\\", 0), 0u) << Field(player[0], "at");
    EXPECT_EQ(Runs("VORKUI.EXE").size(), 2u);
    EXPECT_TRUE(fs::is_empty(tree.path() + "/decoy")) << "nothing went where the link leads";
    EXPECT_TRUE(fs::is_empty(squatted)) << "nothing went into the squatted directory";
    EXPECT_TRUE(fs::is_empty(tree.path() + "/tmp")) << "the fresh one goes with the session";
    EXPECT_FALSE(Exists("prefix/vorktmp.tmp"));
  }
}

TEST_F(SquattedPrivateDir, WhenNoneCanBeMadeVorkSaysSoAndEnds) {
  Squat("another user's");
  tree.dir("closed");  // root's, not the user's to write
  vt::Result r = LaunchAsTheUser(tree.path() + "/closed");
  EXPECT_NE(r.exit_code, 0);
  EXPECT_EQ(r.stderr_text.rfind("vork: cannot make a private directory for the play list", 0), 0u)
      << r.stderr_text;
  EXPECT_EQ(std::count(r.stderr_text.begin(), r.stderr_text.end(), '\n'), 1);
  EXPECT_TRUE(Runs("VORKUI.EXE").empty()) << "no browser that cannot play";
}
