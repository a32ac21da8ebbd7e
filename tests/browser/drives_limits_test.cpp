// SPDX-License-Identifier: GPL-2.0-or-later
// The real menu program where directories change under it, grow deep, or
// grow large: aliases that stay on their files, directories whose search
// path would not fit, and memory that runs out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/names.h"
#include "platform/host.h"
#include "platform/session.h"
#include "tests/support/headless.h"

namespace {

using vt::Frame;
using vt::Options;
using vt::Result;
using vt::RunHeadless;
using vt::TempTree;

// C: the music tree, D: the home directory with VORK.CFG, the play list and
// the batch file in the programs' directory P.
struct Machine {
  TempTree music, home, programs;
  explicit Machine(const std::string& browse) {
    home.file("VORK.CFG", browse + "\r\n\r\nDMP.EXE\r\n0\r\n");
  }
  std::string drives() const { return "C=" + music.path() + ";D=" + home.path(); }
  Options options(const std::string& keys) const {
    Options o;
    o.keys = keys;
    o.drives = drives();
    o.cwd = home.path();
    o.env.push_back({"VORK_PROGRAMS", programs.path()});
    return o;
  }
  Result run(const std::string& keys) const { return RunHeadless(options(keys)); }
  std::string saved_browse_dir() const {
    std::string cfg = home.read("VORK.CFG");
    return cfg.substr(0, cfg.find("\r\n"));
  }
};

std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
// The names in the list's 42 visible slots.
std::vector<std::string> Listed(const Frame& f) {
  std::vector<std::string> names;
  for (int k = 0; k < 42; k++) names.push_back(Trim(f.text(k < 21 ? 1 : 41, 2 + k % 21, 12)));
  return names;
}
int SlotOf(const Frame& f, const std::string& name) {
  std::vector<std::string> names = Listed(f);
  for (int k = 0; k < 42; k++)
    if (names[k] == name) return k;
  return -1;
}
std::string Downs(int n) {
  std::string s;
  for (int i = 0; i < n; i++) s += "Down ";
  return s;
}

// The host file a DOS path names, in a session of this process made afresh.
std::string HostFileOf(const std::string& drives, const std::string& dos_path) {
  setenv("VORK_DRIVES", drives.c_str(), 1);
  session::reset_for_tests();
  std::string host;
  dos::Error e = host::resolve(dos_path.c_str(), host);
  unsetenv("VORK_DRIVES");
  if (e) return "error " + std::to_string(e);
  return host.substr(host.rfind('/') + 1);
}

TEST(Aliases, ATagMadeBeforeOtherNamesComePlaysTheTaggedFile) {
  Machine m("C:\\");
  m.music.file("long name b.mod", "b");
  std::string alias = dosfs::alias_candidate("long name b.mod", 0);
  Result first = m.run("");
  int slot = SlotOf(first.last(), alias);
  ASSERT_GT(slot, 0) << "no " << alias << " in the list";
  ASSERT_EQ(m.run(Downs(slot) + "Space Enter").exit_code, 3);
  std::string list = m.programs.read("vorktmp.tmp");
  ASSERT_EQ(list, "C:\\" + alias + "\r\n");

  // A download adds names that sort before it, one of them much like it.
  for (const char* n : {"long name a.mod", "long name 0.mod", "Long Name B.mod", "a.mod"})
    m.music.file(n, n);
  EXPECT_EQ(HostFileOf(m.drives(), "C:\\" + alias), "long name b.mod");
  // And the list the menu program shows now still has it under that name.
  Result again = m.run("");
  int now = SlotOf(again.last(), alias);
  ASSERT_GT(now, 0);
  ASSERT_EQ(m.run(Downs(now) + "Space Enter").exit_code, 3);
  EXPECT_EQ(m.programs.read("vorktmp.tmp"), list);
}

TEST(Aliases, ASavedAliasedBrowseDirListsTheSameDirectory) {
  std::string alias = dosfs::alias_candidate("My Long Directory", 0);
  Machine m("C:\\" + alias);
  m.music.file("My Long Directory/MINE.MOD", "mine");
  EXPECT_GE(SlotOf(m.run("").last(), "MINE.MOD"), 0);
  ASSERT_EQ(m.run("Esc").exit_code, 1);
  EXPECT_EQ(m.saved_browse_dir(), "C:\\" + alias);

  m.music.file("My Long Archive/OTHER.MOD", "other");
  m.music.file("My Long Album/OTHER.MOD", "other");
  Result after = m.run("");
  EXPECT_GE(SlotOf(after.last(), "MINE.MOD"), 0);
  EXPECT_LT(SlotOf(after.last(), "OTHER.MOD"), 0);
  ASSERT_EQ(m.run("Esc").exit_code, 1);
  EXPECT_EQ(m.saved_browse_dir(), "C:\\" + alias);

  // Once the directory is gone its alias names nothing: the browser starts
  // in the root, as for any directory that no longer exists.
  ASSERT_EQ(unlink((m.music.path() + "/My Long Directory/MINE.MOD").c_str()), 0);
  ASSERT_EQ(rmdir((m.music.path() + "/My Long Directory").c_str()), 0);
  EXPECT_LT(SlotOf(m.run("").last(), "OTHER.MOD"), 0);
  ASSERT_EQ(m.run("Esc").exit_code, 1);
  EXPECT_EQ(m.saved_browse_dir(), "\\");
}

// C:\DIR00001\...\DIR00027 is 245 characters: its search path fits, as does
// that of ABCDE below it (251 + 4); ABCDEF's (252 + 4) and ABCDEFG's
// (253 + 4) do not.
struct DeepTree {
  std::string dir = "C:";
  std::string host;
  explicit DeepTree(const TempTree& t) {
    std::string rel;
    for (int i = 1; i <= 27; i++) {
      char name[9];
      std::snprintf(name, sizeof name, "DIR%05d", i);
      rel += (rel.empty() ? "" : "/") + std::string(name);
      dir += "\\" + std::string(name);
    }
    t.dir(rel + "/ABCDE/INNER");
    t.dir(rel + "/ABCDEF");
    t.dir(rel + "/ABCDEFG");
    t.file(rel + "/ABCDEF/DEEP.MOD");
    t.file(rel + "/HERE.MOD");
    host = rel;
  }
};

TEST(Limits, ADirectoryWhoseSearchPathWouldNotFitIsNotEntered) {
  TempTree probe;
  DeepTree deep(probe);
  ASSERT_EQ(deep.dir.size(), 245u);
  struct Case {
    const char* entry;
    bool entered;
    std::string browse_after;
  };
  const Case cases[] = {
      {"ABCDE", true, deep.dir + "\\ABCDE"},
      {"ABCDEF", false, deep.dir},
      {"ABCDEFG", false, deep.dir},
  };
  for (const Case& c : cases) {
    Machine m(deep.dir);
    DeepTree in_music(m.music);
    Result first = m.run("");
    std::vector<std::string> before = Listed(first.last());
    int slot = SlotOf(first.last(), c.entry);
    ASSERT_GT(slot, 0) << c.entry;
    const Frame after = m.run(Downs(slot) + "Space").last();
    if (c.entered) {
      EXPECT_GE(SlotOf(after, ".."), 0) << c.entry << ": a way back";
      // Deeper still would not fit: INNER is refused in its turn.
      int inner = SlotOf(after, "INNER");
      ASSERT_GT(inner, 0) << c.entry;
      Machine n(c.browse_after);
      DeepTree again(n.music);
      EXPECT_EQ(Listed(n.run(Downs(inner) + "Space").last()), Listed(after));
      ASSERT_EQ(n.run(Downs(inner) + "Space Esc").exit_code, 1);
      EXPECT_EQ(n.saved_browse_dir(), c.browse_after);
    } else {
      EXPECT_EQ(Listed(after), before) << c.entry << ": the list stays as it was";
    }
    ASSERT_EQ(m.run(Downs(slot) + "Space Esc").exit_code, 1) << c.entry;
    EXPECT_EQ(m.saved_browse_dir(), c.browse_after) << c.entry;
  }
}

TEST(Limits, ASavedBrowseDirTooDeepToListStartsInTheRoot) {
  Machine m("");
  DeepTree deep(m.music);
  const std::string too_deep = deep.dir + "\\ABCDEF";
  m.home.file("VORK.CFG", too_deep + "\r\n\r\nDMP.EXE\r\n0\r\n");
  Result run = m.run("");
  EXPECT_LT(SlotOf(run.last(), "DEEP.MOD"), 0);
  EXPECT_GE(SlotOf(run.last(), "VORK.CFG"), 0) << "the root of the start drive";
  ASSERT_EQ(m.run("Esc").exit_code, 1);
  EXPECT_EQ(m.saved_browse_dir(), "\\");
}

// A directory of 200,000 entries listed under a limit on the address space:
// wherever memory runs out, in the list or in the platform's own tables,
// the program ends with run-time error 203 and saves nothing.
TEST(Limits, MemoryRunningOutWhileListingIsRunTimeError203) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than any limit here leaves";
#else
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the address sanitizer needs more address space than any limit here leaves";
#endif
#endif
  constexpr int kEntries = 200000;
  Machine m("C:\\");
  struct statvfs fs;
  if (statvfs(m.music.path().c_str(), &fs) != 0 || fs.f_favail < kEntries * 2u)
    GTEST_SKIP() << "no room for " << kEntries << " entries here";
  // Hard links to a few files: quicker to make and to remove than files.
  constexpr int kPerFile = 50000;
  for (int i = 0; i < kEntries; i++) {
    std::string name = m.music.path() + "/Module number " + std::to_string(i) + ".mod";
    if (i % kPerFile == 0) {
      int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0644);
      ASSERT_GE(fd, 0);
      ::close(fd);
    } else {
      std::string first = m.music.path() + "/Module number " +
                          std::to_string(i / kPerFile * kPerFile) + ".mod";
      ASSERT_EQ(link(first.c_str(), name.c_str()), 0) << name;
    }
  }
  const std::string config = m.home.read("VORK.CFG");
  int ended_203 = 0;
  for (int mb : {10, 14, 20, 28, 40, 56, 80, 112}) {
    Options o = m.options("Esc");
    o.program = "/bin/sh";
    o.args = {"-c", "ulimit -v " + std::to_string(mb * 1024) + " && exec \"$0\" \"$1\"",
              vt::DosProgram("vorkui.exe"), "\x01"};
    Result r = RunHeadless(o);
    std::string report = std::to_string(r.exit_code) + " " + r.stderr_text;
    int code = r.exit_code;
    EXPECT_TRUE(code == 203 || code == 1) << mb << " MB: " << report;
    EXPECT_EQ(report.find("bad_alloc"), std::string::npos) << mb << " MB: " << report;
    EXPECT_EQ(report.find("terminate"), std::string::npos) << mb << " MB: " << report;
    if (code == 203) {
      ++ended_203;
      EXPECT_EQ(m.home.read("VORK.CFG"), config) << mb << " MB: nothing is saved";
    }
  }
  EXPECT_GT(ended_203, 0) << "no limit made memory run out";
#endif
}

}  // namespace
