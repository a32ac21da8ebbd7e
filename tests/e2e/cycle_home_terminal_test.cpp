// SPDX-License-Identifier: GPL-2.0-or-later
// The play cycle keeps the user's place, whatever the drives and whatever
// ends a run of the menu program: the real launcher, menu program and
// interpreter in a terminal, the fixture standing in for the player. In each
// case the next menu program lists the user's BrowseDir with the user's
// settings, VORK.CFG is written only where the user started, and no file is
// left in or taken from a directory VORK does not write into.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/fixture_log.h"
#include "tests/support/headless.h"
#include "tests/support/tmux.h"

namespace {

namespace fs = std::filesystem;
using vt::Field;
using vt::TempTree;
using vt::Tmux;

const std::string kFixture = vt::FixtureProgram();

using vt::Slurp;

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// How the first run of the menu program ends.
enum class First { kPlay, kCtrlC, kCrash, kDirectories, kKilledSession };

struct Case {
  const char* name;
  First first;
  std::string start;     // the start directory, under the tree
  std::string drives;    // VORK_DRIVES, "@" standing for the tree
  std::string browse;    // BrowseDir in VORK.CFG
  std::string played;    // what the last play plays
  std::string saved;     // BrowseDir the last run saves
  bool long_path = false;
  bool host_comspec = false;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

// Names of 8 characters, `levels` deep.
std::string Deep(const std::string& top, int levels) {
  std::string p = top;
  for (int i = 0; i < levels; ++i) p += "/DEEPNAME";
  return p;
}

std::vector<int> Children(int pid) {
  std::vector<int> out;
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  int child;
  while (in >> child) out.push_back(child);
  return out;
}

// The session's processes under the window's shell, parents first.
std::vector<int> Descendants(int pid) {
  std::vector<int> out;
  for (int child : Children(pid)) {
    out.push_back(child);
    for (int d : Descendants(child)) out.push_back(d);
  }
  return out;
}

int ProcessOf(Tmux& tmux, const std::string& program) {
  for (int pid : Descendants(tmux.Pid())) {
    std::error_code gone;  // a process may end while we look
    fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", gone);
    if (!gone && exe.filename() == program) return pid;
  }
  return -1;
}

template <typename F>
bool WaitUntil(F done, int ms = 30000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

struct HomeCycle : ::testing::TestWithParam<Case> {
  TempTree tree;
  std::string start;

  std::string At(const std::string& rel) const { return tree.path() + "/" + rel; }
  std::string Drives() const {
    std::string d = GetParam().drives;
    for (size_t at; (at = d.find('@')) != std::string::npos;) d.replace(at, 1, tree.path());
    return d;
  }

  void SetUp() override {
    const Case& c = GetParam();
    start = c.start;
    for (const char* p : {"VORK.EXE", "vorkui.exe", "COMMAND.COM"})
      Copy(vt::DosProgram(p), "prog/" + std::string(p));
    Copy(kFixture, "prog/DMP.EXE");
    tree.file("music/A.MOD", "a");
    tree.file("music/MODS/M.MOD", "m");
    tree.file("music/MODS/AAA/X.MOD", "x");
    // Files of the user's that bear the names of VORK's own.
    tree.file("music/MODS/AAA/vorktmp.tmp", "C:\\MUSIC\\NOT.MOD\r\n");
    tree.file("music/MODS/AAA/RUNDMP.BAT", "@echo off\r\nDMP.EXE @VORKTMP.TMP -NOT\r\n");
    fs::create_directories(At(start));
    std::ofstream(At(start) + "/vorktmp.tmp", std::ios::binary) << "C:\\NOT.MOD\r\n";
    std::ofstream(At(start) + "/RUNDMP.BAT", std::ios::binary)
        << "@echo off\r\nDMP.EXE @VORKTMP.TMP -NOT\r\n";
    std::ofstream(At(start) + "/VORK.CFG", std::ios::binary)
        << c.browse << "\r\n -S22000\r\nDMP.EXE\r\n0\r\n";
  }
  void Copy(const std::string& from, const std::string& rel) {
    fs::create_directories(fs::path(At(rel)).parent_path());
    fs::copy_file(from, At(rel), fs::copy_options::overwrite_existing);
  }

  // Every file VORK must not change: all but its programs' directory and
  // the settings in the start directory.
  std::map<std::string, std::string> UsersFiles() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(tree.path())) {
      if (!e.is_regular_file()) continue;
      std::string rel = fs::relative(e.path(), tree.path()).string();
      if (rel.rfind("prog/", 0) == 0 || rel == "log" || rel == "code" || rel == "run.sh") continue;
      if (rel == start + "/VORK.CFG") continue;
      out[rel] = Slurp(e.path());
    }
    return out;
  }

  // The launcher started from a script, so that a long PATH need not pass
  // through tmux.
  std::unique_ptr<Tmux> Start(const std::string& player) {
    const Case& c = GetParam();
    std::string script = "export VORK_DRIVES=" + Quote(Drives()) + "\n";
    script += "export FIXTURE_LOG=" + Quote(At("log")) + "\n";
    if (!player.empty()) script += "export FIXTURE_DMP=" + Quote(player) + "\n";
    if (c.host_comspec) script += "export COMSPEC=" + Quote(At("prog/COMMAND.COM")) + "\n";
    if (c.long_path) {
      // About 8 KB of directories a drive reaches, as DOS names them too.
      std::string dir = Deep("music/P", 20), path;
      fs::create_directories(At(dir));
      while (path.size() < 8192) path += At(dir) + ":";
      script += "export PATH=" + Quote(path + "/usr/bin:/bin") + "\n";
    }
    script += "cd " + Quote(At(start)) + " || exit 9\n";
    script += Quote(At("prog/VORK.EXE")) + "\necho $? > " + Quote(At("code")) + "\necho DONE\n";
    std::ofstream(At("run.sh")) << script;
    return std::make_unique<Tmux>(std::vector<std::string>{"/bin/sh", At("run.sh")}, tree.path());
  }

  std::vector<std::string> PlayerRuns() const {
    std::vector<std::string> out;
    std::istringstream in(Slurp(At("log")));
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("DMP.EXE ", 0) == 0) out.push_back(line);
    return out;
  }

  // The browser lists C:\MODS (or the root for BrowseDir "\"), read from the
  // user's VORK.CFG: no notice of a new one.
  void ExpectBrowserAt(Tmux& tmux, const std::string& entry) {
    ASSERT_TRUE(tmux.WaitFor(entry, 30000)) << tmux.Dump();
    EXPECT_EQ(tmux.Dump().find("Creating new config"), std::string::npos) << tmux.Dump();
  }

  // PgDn highlights the listing's last entry (M.MOD in MODS); Enter plays it.
  void PlayLast(Tmux& tmux, size_t runs_before) {
    tmux.Send("NPage");
    tmux.Send("Enter");
    ASSERT_TRUE(WaitUntil([&] { return PlayerRuns().size() > runs_before; })) << tmux.Dump();
  }

  // Into MODS and AAA's listing: PgDn to M.MOD, Up to AAA, Space.
  void IntoSubdirectory(Tmux& tmux) {
    for (const char* key : {"NPage", "Up", "Space"}) tmux.Send(key);
    ASSERT_TRUE(tmux.WaitFor("X.MOD", 30000)) << tmux.Dump();
  }

  // The clock at the end of the status line; only a menu program waiting
  // for a key draws it.
  static std::string Clock(const std::string& screen) {
    static const std::regex time("[0-9]{1,2}:[0-9]{2}:[0-9]{2}[ap]");
    std::smatch m;
    size_t last_line = screen.find_last_of('\n', screen.size() > 1 ? screen.size() - 2 : 0);
    std::string line = last_line == std::string::npos ? screen : screen.substr(last_line + 1);
    return std::regex_search(line, m, time) ? m.str() : std::string();
  }

  // A new menu program has replaced `old` and waits for keys: until then it
  // may still open its window, which throws away what was typed (and the
  // screen the old one left looks the same).
  void WaitForNewMenuProgram(Tmux& tmux, int old) {
    EXPECT_TRUE(WaitUntil([&] {
      int now = ProcessOf(tmux, "vorkui.exe");
      return now > 0 && now != old;
    })) << tmux.Dump();
    const std::string before = Clock(tmux.Dump());
    EXPECT_TRUE(WaitUntil([&] {
      std::string now = Clock(tmux.Dump());
      return !now.empty() && now != before;
    })) << tmux.Dump();
  }
};

TEST_P(HomeCycle, NextMenuProgramListsTheUsersPlaceWithTheUsersSettings) {
  if (!Tmux::Available()) GTEST_SKIP() << "no tmux";
  const Case& c = GetParam();
  const auto before = UsersFiles();
  std::unique_ptr<Tmux> tmux = Start(c.first == First::kKilledSession ? "sleep:60000" : "");
  ASSERT_NO_FATAL_FAILURE(ExpectBrowserAt(*tmux, c.browse == "\\" ? "A.MOD" : "M.MOD"));

  switch (c.first) {
    case First::kPlay:
      ASSERT_NO_FATAL_FAILURE(PlayLast(*tmux, 0));
      break;
    case First::kCtrlC:
    case First::kCrash: {
      ASSERT_NO_FATAL_FAILURE(IntoSubdirectory(*tmux));
      int menu = ProcessOf(*tmux, "vorkui.exe");
      ASSERT_GT(menu, 0);
      if (c.first == First::kCtrlC)
        tmux->Send("C-c");
      else
        kill(menu, SIGSEGV);
      WaitForNewMenuProgram(*tmux, menu);
      break;
    }
    case First::kDirectories: {
      // The root: [C:\] [Z:\] A.MOD HOME MODS; Enter on MODS, then on "..".
      for (const char* key : {"Down", "Down", "Down", "Down", "Enter"}) tmux->Send(key);
      ASSERT_TRUE(tmux->WaitFor("M.MOD", 30000)) << tmux->Dump();
      for (const char* key : {"Down", "Down", "Down", "Enter"}) tmux->Send(key);
      ASSERT_TRUE(WaitUntil([&] { return tmux->Dump().find("M.MOD") == std::string::npos; }))
          << tmux->Dump();
      EXPECT_NE(tmux->Dump().find("HOME"), std::string::npos) << "the root again\n" << tmux->Dump();
      for (const char* key : {"Down", "Down", "Down", "Down", "Enter"}) tmux->Send(key);
      ASSERT_TRUE(tmux->WaitFor("M.MOD", 30000)) << tmux->Dump();
      break;
    }
    case First::kKilledSession: {
      ASSERT_NO_FATAL_FAILURE(PlayLast(*tmux, 0));
      std::vector<int> session = Descendants(tmux->Pid());
      for (int pid : session) kill(pid, SIGKILL);
      ASSERT_TRUE(tree.exists("prog/rundmp.bat") || tree.exists("prog/RUNDMP.BAT"))
          << "the killed session left its batch file";
      tmux = Start("");
      ASSERT_NO_FATAL_FAILURE(ExpectBrowserAt(*tmux, "M.MOD"));
      // A Ctrl-C now must not play the old list.
      int menu = ProcessOf(*tmux, "vorkui.exe");
      tmux->Send("C-c");
      WaitForNewMenuProgram(*tmux, menu);
      break;
    }
  }

  size_t runs = PlayerRuns().size();
  EXPECT_EQ(runs, c.first == First::kPlay || c.first == First::kKilledSession ? 1u : 0u)
      << "no list but the user's is ever played";
  if (c.first != First::kDirectories) {
    ASSERT_NO_FATAL_FAILURE(ExpectBrowserAt(*tmux, "M.MOD"));
  }
  EXPECT_EQ(tmux->Dump().find("X.MOD"), std::string::npos) << tmux->Dump();
  ASSERT_NO_FATAL_FAILURE(PlayLast(*tmux, runs));
  std::vector<std::string> played = PlayerRuns();
  EXPECT_EQ(Field(played.back(), "tail"), " @VORKTMP.TMP -S22000") << "the user's settings";
  EXPECT_EQ(Field(played.back(), "list"), c.played);

  ASSERT_NO_FATAL_FAILURE(ExpectBrowserAt(*tmux, "M.MOD"));
  tmux->Send("Escape");
  ASSERT_TRUE(tmux->WaitFor("DONE", 30000)) << tmux->Dump();
  EXPECT_EQ(Slurp(At("code")), "0\n");

  EXPECT_EQ(Slurp(At(start) + "/VORK.CFG"), c.saved + "\r\n -S22000\r\nDMP.EXE\r\n0\r\n");
  for (const auto& e : fs::recursive_directory_iterator(tree.path())) {
    std::string rel = fs::relative(e.path(), tree.path()).string();
    std::string name = e.path().filename().string();
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (name == "VORK.CFG") {
      EXPECT_EQ(rel, start + "/VORK.CFG") << "VORK.CFG only at home";
    }
    if (rel.rfind("prog/", 0) == 0) {
      EXPECT_TRUE(name != "VORKTMP.TMP" && name != "RUNDMP.BAT") << rel << " left behind";
    }
  }
  EXPECT_EQ(UsersFiles(), before) << "the user's files, untouched";
}

// C:\ and 30 names of 8: a DOS path of 272 characters.
const std::string kDeepStart = Deep("music", 30);

INSTANTIATE_TEST_SUITE_P(
    Cases, HomeCycle,
    ::testing::Values(
        Case{"ProgramsOnZ", First::kPlay, "music/HOME", "C=@/music", "C:\\MODS", "C:\\MODS\\M.MOD",
             "C:\\MODS"},
        Case{"CtrlCInASubdirectory", First::kCtrlC, "music/HOME", "C=@/music", "C:\\MODS",
             "C:\\MODS\\M.MOD", "C:\\MODS"},
        Case{"CrashInASubdirectory", First::kCrash, "music/HOME", "C=@/music", "C:\\MODS",
             "C:\\MODS\\M.MOD", "C:\\MODS"},
        Case{"ProgramsInAMountsRoot", First::kPlay, "music/HOME", "C=@/music;D=@/prog",
             "C:\\MODS", "C:\\MODS\\M.MOD", "C:\\MODS"},
        Case{"EnterOnDirectoriesFromTheRoot", First::kDirectories, "music/HOME", "C=@/music",
             "\\", "\\MODS\\M.MOD", "\\MODS"},
        Case{"StartedWhereNoDriveReaches", First::kPlay, "home", "C=@/music", "C:\\MODS",
             "C:\\MODS\\M.MOD", "C:\\MODS"},
        Case{"StartedInAPathTooLongForDos", First::kPlay, kDeepStart, "C=@/music", "C:\\MODS",
             "C:\\MODS\\M.MOD", "C:\\MODS"},
        Case{"AfterASessionKilledDuringPlay", First::kKilledSession, "music/HOME", "C=@/music",
             "C:\\MODS", "C:\\MODS\\M.MOD", "C:\\MODS"},
        Case{"HostPathOf8KB", First::kPlay, "music/HOME", "C=@/music", "C:\\MODS",
             "C:\\MODS\\M.MOD", "C:\\MODS", true, false},
        Case{"HostPathComspec", First::kPlay, "music/HOME", "C=@/music", "C:\\MODS",
             "C:\\MODS\\M.MOD", "C:\\MODS", false, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
