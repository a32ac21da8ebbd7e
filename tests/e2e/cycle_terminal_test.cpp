// SPDX-License-Identifier: GPL-2.0-or-later
// The whole play cycle in a real terminal: vork, the real menu program and
// interpreter, and the fixture standing in for the player, recording what it
// was given and the files of its play list.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fixture_log.h"
#include "tests/support/headless.h"
#include "tests/support/tmux.h"
#include "tests/support/users.h"

namespace {

namespace fs = std::filesystem;
using vt::TempTree;
using vt::Tmux;

const std::string kFixture = vt::FixtureProgram();

using vt::Slurp;

using vt::Field;

// Polls of 20 ms while waiting for the terminal to change: generous, as a
// loaded machine running the sanitizer build is slow; a pass returns early.
constexpr int kPolls = 1500;

std::vector<std::string> PlayerRuns(const TempTree& tree) {
  std::vector<std::string> out;
  std::istringstream in(Slurp(tree.path() + "/log"));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("DMP.EXE ", 0) == 0) out.push_back(line);
  return out;
}

std::string RowWith(Tmux& tmux, const std::string& text) {
  for (const auto& row : tmux.Screen())
    if (row.find(text) != std::string::npos) return row;
  return "(no row with " + text + ")";
}

std::string ColouredRowWith(Tmux& tmux, const std::string& text) {
  for (const auto& row : tmux.ScreenWithColours())
    if (row.find(text) != std::string::npos) return row;
  return "(no row with " + text + ")";
}

// Tags A, B, A, C (A twice), plays, comes back, plays A alone and quits;
// `vork` is the command that starts the launcher.
// `user`: who runs it (the tree but `root_owned` is handed to that user).
void PlayFourAndQuit(TempTree& tree, const std::string& vork, const std::vector<std::string>& env,
                     uid_t user = geteuid(), const std::string& root_owned = "") {
  tree.file("music/A.MOD", "a");
  tree.file("music/B.MOD", "bb");
  tree.file("music/C.MOD", "ccc");
  tree.file("music/VORK.CFG", "C:\\MUSIC\r\n -S22000\r\nDMP.EXE\r\n0\r\n");
  std::string script =
      "stty -g > ../before; '" + vork + "'; echo $? > ../code; stty -g > ../after; echo; echo DONE";
  std::vector<std::string> all_env = env;
  all_env.push_back("VORK_DRIVES=C=" + tree.path());
  all_env.push_back("FIXTURE_LOG=" + tree.path() + "/log");
  std::vector<std::string> command = {"sh", "-c", script};
  if (user != geteuid()) {
    vt::GiveTo(tree.path(), user);
    if (!root_owned.empty()) vt::GiveTo(root_owned, 0);
    std::string id = std::to_string(user);
    command.insert(command.begin(),
                   {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--"});
  }
  Tmux tmux(command, tree.path() + "/music", all_env);

  ASSERT_TRUE(tmux.WaitFor("C.MOD")) << tmux.Dump();
  std::string untagged_a = RowWith(tmux, "A.MOD");
  std::string fresh_a = ColouredRowWith(tmux, "A.MOD");  // neither tagged nor highlighted
  // [C:\], ".", "..", then A.MOD: Space tags and moves down.
  for (const char* key :
       {"Down", "Down", "Down", "Space", "Space", "Up", "Up", "Space", "Down", "Space"})
    tmux.Send(key);
  for (int i = 0; i < kPolls && RowWith(tmux, "A.MOD") == untagged_a; ++i) usleep(20000);
  ASSERT_NE(RowWith(tmux, "A.MOD"), untagged_a) << "A.MOD shows its numbers\n" << tmux.Dump();
  tmux.Send("Enter");

  for (int i = 0; i < kPolls && PlayerRuns(tree).empty(); ++i) usleep(20000);
  auto runs = PlayerRuns(tree);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(Field(runs[0], "tail"), " @VORKTMP.TMP -S22000");
  EXPECT_EQ(Field(runs[0], "list"),
            "C:\\MUSIC\\A.MOD|C:\\MUSIC\\B.MOD|C:\\MUSIC\\A.MOD|C:\\MUSIC\\C.MOD");
  // Back in the browser: the tags are gone, the settings kept.
  for (int i = 0; i < kPolls && RowWith(tmux, "A.MOD") != untagged_a; ++i) usleep(20000);
  EXPECT_EQ(RowWith(tmux, "A.MOD"), untagged_a) << tmux.Dump();
  EXPECT_EQ(Slurp(tree.path() + "/music/VORK.CFG").substr(0, 20), "C:\\MUSIC\r\n -S22000\r\n");
  // The new start read them: Enter on A.MOD plays it with the same switches.
  for (const char* key : {"Down", "Down", "Down"}) tmux.Send(key);
  for (int i = 0; i < kPolls && ColouredRowWith(tmux, "A.MOD") == fresh_a; ++i) usleep(20000);
  ASSERT_NE(ColouredRowWith(tmux, "A.MOD"), fresh_a) << "A.MOD highlighted\n" << tmux.Dump();
  tmux.Send("Enter");
  for (int i = 0; i < kPolls && PlayerRuns(tree).size() < 2; ++i) usleep(20000);
  runs = PlayerRuns(tree);
  ASSERT_EQ(runs.size(), 2u) << tmux.Dump();
  EXPECT_EQ(Field(runs[1], "tail"), " @VORKTMP.TMP -S22000");
  EXPECT_EQ(Field(runs[1], "list"), "C:\\MUSIC\\A.MOD");
  for (int i = 0; i < kPolls && ColouredRowWith(tmux, "A.MOD") != fresh_a; ++i) usleep(20000);
  ASSERT_EQ(ColouredRowWith(tmux, "A.MOD"), fresh_a) << "back in the browser\n" << tmux.Dump();

  tmux.Send("Escape");
  ASSERT_TRUE(tmux.WaitFor("DONE")) << tmux.Dump();
  EXPECT_EQ(Slurp(tree.path() + "/code"), "0\n");
  EXPECT_EQ(Slurp(tree.path() + "/after"), Slurp(tree.path() + "/before"));
  EXPECT_FALSE(tree.exists("music/vorktmp.tmp"));
  EXPECT_FALSE(tree.exists("music/rundmp.bat"));
}

void InstallPrograms(const std::string& dir) {
  fs::create_directories(dir);
  for (const char* p : {"VORK.EXE", "vorkui.exe", "COMMAND.COM"})
    fs::copy_file(vt::DosProgram(p), dir + "/" + p, fs::copy_options::overwrite_existing);
  fs::copy_file(kFixture, dir + "/DMP.EXE", fs::copy_options::overwrite_existing);
}

TEST(CycleInTerminal, ProgramsInADirectoryOfTheUsersOwn) {
  if (!Tmux::Available()) GTEST_SKIP() << "no tmux";
  TempTree tree;
  InstallPrograms(tree.path() + "/prog");
  PlayFourAndQuit(tree, tree.path() + "/prog/VORK.EXE", {});
  EXPECT_FALSE(tree.exists("prog/vorktmp.tmp"));
  EXPECT_FALSE(tree.exists("prog/rundmp.bat"));
}

TEST(CycleInTerminal, InstalledUnderAPrefixTheUserCannotWrite) {
  if (!Tmux::Available()) GTEST_SKIP() << "no tmux";
  TempTree tree;
  std::string prefix = tree.path() + "/prefix";
  std::string install =
      "cmake --install '" + std::string(VORK_BINARY_DIR) + "' --prefix '" + prefix + "' >/dev/null";
  ASSERT_EQ(std::system(install.c_str()), 0);
  std::string lib = prefix + "/lib/vork";
  fs::copy_file(kFixture, lib + "/DMP.EXE", fs::copy_options::overwrite_existing);
  // An installation of root's, run by an ordinary user; without root, one
  // of the user's own without the write bit.
  if (!vt::CanSwitchUsers()) chmod(lib.c_str(), 0555);
  tree.dir("run");
  chmod((tree.path() + "/run").c_str(), 0700);
  PlayFourAndQuit(tree, prefix + "/bin/vork", {"XDG_RUNTIME_DIR=" + tree.path() + "/run"},
                  vt::OrdinaryUser(), prefix);
  chmod(lib.c_str(), 0755);
  EXPECT_FALSE(tree.exists("prefix/lib/vork/vorktmp.tmp"));
  EXPECT_TRUE(tree.exists("run/vork/VORK.EXE")) << "the user's own programs directory";
  EXPECT_FALSE(tree.exists("run/vork/vorktmp.tmp"));
  EXPECT_FALSE(tree.exists("run/vork/rundmp.bat"));
}

// A player command that names nothing: the interpreter's "Bad command or
// file name" is still on the screen a second after it appeared (the next
// menu program would draw over it at once), and a key brings the browser.
TEST(CycleInTerminal, APlayThatCouldNotStartStaysReadable) {
  if (!Tmux::Available()) GTEST_SKIP() << "no tmux";
  TempTree tree;
  InstallPrograms(tree.path() + "/prog");
  tree.file("music/A.MOD", "a");
  tree.file("music/VORK.CFG", "C:\\MUSIC\r\n\r\nC:\\NOWHERE\\DMP.EXE\r\n0\r\n");
  std::string script = "'" + tree.path() + "/prog/VORK.EXE'; echo; echo DONE; exec sleep 600";
  Tmux tmux({"sh", "-c", script}, tree.path() + "/music",
            {"VORK_DRIVES=C=" + tree.path(), "FIXTURE_LOG=" + tree.path() + "/log"});
  ASSERT_TRUE(tmux.WaitFor("A.MOD") && tmux.WaitFor(" of ")) << tmux.Dump();
  for (const char* key : {"Down", "Down", "Down", "Enter"}) tmux.Send(key);
  ASSERT_TRUE(tmux.WaitFor("Bad command or file name", 30000)) << tmux.Dump();
  usleep(1000000);
  std::string later = tmux.Dump();
  EXPECT_NE(later.find("Bad command or file name"), std::string::npos) << later;
  EXPECT_NE(later.find("(press a key)"), std::string::npos) << later;
  EXPECT_EQ(later.find("A.MOD"), std::string::npos) << "no browser over it yet\n" << later;
  tmux.Send("x");
  ASSERT_TRUE(tmux.WaitFor("A.MOD", 30000)) << tmux.Dump();
  ASSERT_TRUE(tmux.WaitFor(" of ")) << tmux.Dump();
  EXPECT_TRUE(PlayerRuns(tree).empty());
  tmux.Send("Escape");
  EXPECT_TRUE(tmux.WaitFor("DONE")) << tmux.Dump();
}

}  // namespace
