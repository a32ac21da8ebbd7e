// The launcher with real processes: its own copy of the programs in a host
// tree, the fixture standing in for the menu program, the player and (where
// the test only needs to see what it gets) the interpreter.
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fixture_log.h"
#include "tests/support/headless.h"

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
  // Not the user's: owned by someone else, or without the write bit.
  if (geteuid() == 0)
    ASSERT_EQ(chown(prefix.c_str(), 65534, 65534), 0);
  else
    chmod(prefix.c_str(), 0555);
  tree.dir("run");
  chmod((tree.path() + "/run").c_str(), 0700);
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
