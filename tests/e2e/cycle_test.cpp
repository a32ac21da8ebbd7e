// The whole play cycle in a real terminal: vork, the menu program, the batch
// file through the interpreter, a player, and back to the browser. The
// player is a fixture that records how it was started.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/headless.h"
#include "tests/support/tmux.h"

namespace {

namespace fs = std::filesystem;
using vt::TempTree;
using vt::Tmux;

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string Dos(const std::string& host) {
  std::string s = "C:" + host;
  for (char& c : s) c = c == '/' ? '\\' : static_cast<char>(std::toupper(c));
  return s;
}

// The play numbers shown right of a file's name and size.
std::string TagsOf(Tmux& tmux, const std::string& name) {
  for (const std::string& line : tmux.Screen()) {
    size_t p = line.find(name);
    if (p == std::string::npos) continue;
    std::string tags = line.substr(p + 22, 14);
    size_t a = tags.find_first_not_of(' '), b = tags.find_last_not_of(' ');
    return a == std::string::npos ? "" : tags.substr(a, b - a + 1);
  }
  return "(no " + name + ")";
}

// Modules in MODS, where vork starts; the player is the fixture, named DMP.EXE
// in the directory that holds the programs.
struct Cycle {
  TempTree tree;
  std::string mods = tree.path() + "/MODS";
  void Prepare(const std::string& player_dir) {
    tree.file("MODS/A.MOD", std::string(1000, 'a'));
    tree.file("MODS/B.MOD", std::string(2000, 'b'));
    tree.file("MODS/C.MOD", std::string(3000, 'c'));
    tree.file("MODS/VORK.CFG", Dos(mods) + "\r\n -S22000\r\nDMP.EXE\r\n0\r\n");
    fs::create_directories(player_dir);
    fs::copy_file(FIXTURE_PROGRAM, player_dir + "/DMP.EXE", fs::copy_options::overwrite_existing);
  }
  // Tags A, B, C and A again, plays, comes back, quits.
  void Run(const std::string& vork, const std::vector<std::string>& env) {
    std::string script = "stty -g > ../before; '" + vork + "'; echo $? > ../code; stty -g > ../after; echo; echo DONE";
    std::vector<std::string> full = env;
    full.push_back("FIXTURE_LOG=" + tree.path() + "/log");
    Tmux tmux({"sh", "-c", script}, mods, full);
    ASSERT_TRUE(tmux.WaitFor("A.MOD")) << tmux.Dump();
    // [C:\] . .. A.MOD B.MOD C.MOD VORK.CFG
    for (const char* k : {"Down", "Down", "Down", "Space", "Space", "Space", "Up", "Up", "Up"}) tmux.Send(k);
    tmux.Send("Space");
    for (int i = 0; i < 100 && TagsOf(tmux, "A.MOD") != "1   4"; ++i) usleep(20000);
    ASSERT_EQ(TagsOf(tmux, "A.MOD"), "1   4") << tmux.Dump();
    tmux.Send("Enter");
    // The browser comes back with the tags gone.
    ASSERT_TRUE(WaitForLog("DMP.EXE count=", 1)) << Slurp(tree.path() + "/log");
    usleep(300000);  // the batch file ends and the menu program starts again
    ASSERT_TRUE(tmux.WaitFor("A.MOD")) << tmux.Dump();
    for (const char* name : {"A.MOD", "B.MOD", "C.MOD"}) EXPECT_EQ(TagsOf(tmux, name), "") << tmux.Dump();
    tmux.Send("Escape");
    ASSERT_TRUE(tmux.WaitFor("DONE")) << tmux.Dump();
    EXPECT_EQ(Slurp(tree.path() + "/code"), "0\n");
    EXPECT_EQ(Slurp(tree.path() + "/after"), Slurp(tree.path() + "/before"));
  }
  bool WaitForLog(const std::string& name, int count) {
    for (int i = 0; i < 300; ++i) {
      std::string log = Slurp(tree.path() + "/log");
      int n = 0;
      for (size_t p = log.find(name); p != std::string::npos; p = log.find(name, p + 1)) ++n;
      if (n >= count) return true;
      usleep(20000);
    }
    return false;
  }
};

// The log line of the player's run.
std::string PlayerLine(const std::string& log) {
  size_t p = log.find("DMP.EXE count=");
  return p == std::string::npos ? "" : log.substr(p, log.find('\n', p) - p);
}

TEST(Cycle, TagPlayAndComeBackFromTheProgramsOwnBuild) {
  if (!Tmux::Available()) GTEST_SKIP() << "no tmux";
  Cycle c;
  std::string progs = c.tree.path() + "/PROGS";
  c.Prepare(progs);
  c.Run(std::string(VORK_BINARY_DIR) + "/vork", {"VORK_PROGRAMS=" + progs});
  std::string player = PlayerLine(Slurp(c.tree.path() + "/log"));
  EXPECT_NE(player.find("tail=[ @VORKTMP.TMP -S22000]"), std::string::npos) << player;
  EXPECT_NE(player.find("fcb1=[@:@VORKTMPTMP]"), std::string::npos) << player;
  std::string list = Dos(c.mods);
  EXPECT_NE(player.find("list=[" + list + "\\A.MOD|" + list + "\\B.MOD|" + list + "\\C.MOD|" + list + "\\A.MOD]"),
            std::string::npos)
      << player;
  EXPECT_FALSE(c.tree.exists("PROGS/vorktmp.tmp")) << "deleted after the play";
  EXPECT_FALSE(c.tree.exists("PROGS/rundmp.bat")) << "deleted after the play";
  EXPECT_EQ(c.tree.read("MODS/VORK.CFG"), list + "\r\n -S22000\r\nDMP.EXE\r\n0\r\n");
}

TEST(Cycle, InstalledUnderAReadOnlyPrefixEveryUserPlaysFromAnywhere) {
  if (!Tmux::Available()) GTEST_SKIP() << "no tmux";
  Cycle c;
  std::string prefix = c.tree.path() + "/usr";
  std::string cmd = std::string(CMAKE_COMMAND) + " --install " + VORK_BINARY_DIR + " --prefix " + prefix +
                    " > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // The fixture plays the player; the prefix then belongs to someone else
  // and nobody may write there.
  c.Prepare(prefix + "/lib/vork");
  ASSERT_EQ(std::system(("chown -R 65534 " + prefix + " 2>/dev/null; chmod -R a-w " + prefix).c_str()), 0);
  std::string runtime = c.tree.path() + "/run";
  mkdir(runtime.c_str(), 0700);
  c.Run(prefix + "/bin/vork", {"XDG_RUNTIME_DIR=" + runtime});
  std::string player = PlayerLine(Slurp(c.tree.path() + "/log"));
  EXPECT_NE(player.find("tail=[ @VORKTMP.TMP -S22000]"), std::string::npos) << player;
  // The play list went to the user's own directory.
  std::string list = Dos(c.mods);
  EXPECT_NE(player.find("list=[" + list + "\\A.MOD|" + list + "\\B.MOD|" + list + "\\C.MOD|" + list + "\\A.MOD]"),
            std::string::npos)
      << player;
  EXPECT_TRUE(c.tree.exists("run/vork/DMP.EXE"));
  EXPECT_FALSE(c.tree.exists("run/vork/vorktmp.tmp")) << "deleted after the play";
  EXPECT_FALSE(c.tree.exists("run/vork/rundmp.bat")) << "deleted after the play";
  struct stat st;
  ASSERT_EQ(stat((runtime + "/vork").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u) << "no other user reads the list";
  std::system(("chmod -R u+w " + prefix).c_str());
}

}  // namespace
