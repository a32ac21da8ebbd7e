// SPDX-License-Identifier: GPL-2.0-or-later
// The DOS environment a new session builds from the host's PATH and COMSPEC
// and its drives.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/session.h"
#include "tests/dos/tree.h"

namespace {

// Builds DOS environments from chosen host settings and checks them string by string. A case sets
// the host's PATH and COMSPEC and names the programs' directory in VORK_PROGRAMS, starts a session
// on directories of a temporary tree, and splits what dos::environment() gives. COMSPEC must come
// first and PATH second. The host variables belong to the whole test process, so they are set
// before the session starts and put back or cleared when a test ends.
std::string Real(const std::string& p) {
  char buf[PATH_MAX];
  return realpath(p.c_str(), buf) ? buf : p;
}

// The block is a run of NUL-ended strings closed by an empty one: "A=1\0B=2\0\0" gives two
// strings, and a block that starts with NUL gives none.
std::vector<std::string> Strings(const char* block) {
  std::vector<std::string> out;
  for (const char* s = block; *s; s += std::strlen(s) + 1) out.push_back(s);
  return out;
}

// No value removes the variable, while an empty string sets it to nothing. The table has a case
// for each.
void Set(const char* name, const std::optional<std::string>& value) {
  if (value)
    setenv(name, value->c_str(), 1);
  else
    unsetenv(name);
}

TEST(DosEnvironment, PathInDosFormAndTheInterpreter) {
  dostest::Tree t;
  for (const char* d : {"c", "c/bin", "c/VORK", "c/Long Tools", "d", "d/tools", "elsewhere", "p"})
    t.dir(d);
  // Links are resolved first, so that the drives and the PATH entries spell the same directory
  // alike even where the temporary directory is reached by a link.
  const std::string c = Real(t.at("c")), d = Real(t.at("d")), away = Real(t.at("elsewhere"));
  const std::string mounts = "C=" + c + ";D=" + d;
  using Opt = std::optional<std::string>;
  struct Case {
    std::string drives, programs;
    Opt path, comspec;
    const char* dos_path;
    const char* dos_comspec;
  } cases[] = {
      {mounts, c + "/VORK", c + "/bin:/usr/bin:" + away + ":" + d + "/tools", std::nullopt,
       "C:\\VORK;C:\\BIN;D:\\TOOLS", "C:\\VORK\\COMMAND.COM"},
      {mounts, c + "/VORK", std::nullopt, std::nullopt, "C:\\VORK", "C:\\VORK\\COMMAND.COM"},
      {mounts, c + "/VORK", "", "", "C:\\VORK", "C:\\VORK\\COMMAND.COM"},
      // The programs' directory once, first; relative and empty entries dropped.
      {mounts, c + "/VORK", d + "/tools:" + c + "/VORK:bin::" + c + "/Long Tools:", std::nullopt,
       "C:\\VORK;D:\\TOOLS;C:\\LON~OCD4", "C:\\VORK\\COMMAND.COM"},
      {mounts, c + "/VORK", c + "/bin", "D:\\SHELL.COM /P", "C:\\VORK;C:\\BIN", "D:\\SHELL.COM /P"},
      // Programs no drive reaches are on a drive of their own.
      {mounts, Real(t.at("p")), d + "/tools", std::nullopt, "Z:\\;D:\\TOOLS", "Z:\\COMMAND.COM"},
      {"C=" + c + "/VORK", c + "/VORK", c + "/VORK:" + c + "/bin", std::nullopt, "C:\\",
       "C:\\COMMAND.COM"},
      // A COMSPEC given as a host path, its switches kept; one no drive reaches is ours.
      {mounts, c + "/VORK", c + "/bin", d + "/tools/SHELL.COM", "C:\\VORK;C:\\BIN",
       "D:\\TOOLS\\SHELL.COM"},
      {mounts, c + "/VORK", c + "/bin", c + "/VORK/COMMAND.COM /E:512", "C:\\VORK;C:\\BIN",
       "C:\\VORK\\COMMAND.COM /E:512"},
      {mounts, c + "/VORK", c + "/bin", away + "/COMMAND.COM", "C:\\VORK;C:\\BIN",
       "C:\\VORK\\COMMAND.COM"},
  };
  // The value is copied into a string at once, since a later setenv may overwrite or free what
  // getenv points to.
  const char* old_path = std::getenv("PATH");
  const std::string saved_path = old_path ? old_path : "";
  const char* old_comspec = std::getenv("COMSPEC");
  const Opt saved_comspec = old_comspec ? Opt(old_comspec) : std::nullopt;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dos_path);
    Set("PATH", c.path);
    Set("COMSPEC", c.comspec);
    setenv("VORK_PROGRAMS", c.programs.c_str(), 1);
    dostest::Session(c.drives);
    std::vector<std::string> env = Strings(dos::environment());
    // Asserted, not expected: the two lines below index the first two strings.
    ASSERT_GE(env.size(), 2u);
    EXPECT_EQ(env[0], std::string("COMSPEC=") + c.dos_comspec);
    EXPECT_EQ(env[1], std::string("PATH=") + c.dos_path);
    // rfind with position 0 is a test of the prefix. A second PATH or COMSPEC further on would
    // leave it to the reader which one counts.
    for (size_t i = 2; i < env.size(); ++i) {
      EXPECT_NE(env[i].rfind("PATH=", 0), 0u) << env[i];
      EXPECT_NE(env[i].rfind("COMSPEC=", 0), 0u) << env[i];
    }
  }
  setenv("PATH", saved_path.c_str(), 1);
  Set("COMSPEC", saved_comspec);
  unsetenv("VORK_PROGRAMS");
  unsetenv("VORK_DRIVES");
}

TEST(DosEnvironment, ALongHostPathKeepsWholeDirectoriesAndTheInterpreter) {
  dostest::Tree t;
  t.dir("c");
  t.dir("c/VORK");
  std::string deep = "c";
  // The path grows inside the call, so each turn makes one more level, 24 in all.
  for (int i = 0; i < 24; ++i) t.dir(deep += "/ABCDEFGH");
  const std::string c = Real(t.at("c"));
  // The DOS form is 2 + 24 * 9 = 218 characters, or 219 with a semicolon. So 37 of them take 8103
  // bytes and 200 take 43800, against a block of 32768.
  const std::string dos_deep = "C:" + [] {
    std::string s;
    for (int i = 0; i < 24; ++i) s += "\\ABCDEFGH";
    return s;
  }();
  const char* old_path = std::getenv("PATH");
  const std::string saved_path = old_path ? old_path : "";
  setenv("VORK_PROGRAMS", (c + "/VORK").c_str(), 1);
  unsetenv("COMSPEC");
  // About 8 KB of DOS directories, which all fit; then about 44 KB, which do not.
  for (int count : {37, 200}) {
    SCOPED_TRACE(count);
    std::string path;
    for (int i = 0; i < count; ++i) path += (i ? ":" : "") + Real(t.at(deep));
    setenv("PATH", path.c_str(), 1);
    dostest::Session("C=" + c);
    std::vector<std::string> env = Strings(dos::environment());
    // Starts at 1 for the empty string that closes the block; each string then adds its own NUL.
    size_t used = 1;
    for (const auto& s : env) used += s.size() + 1;
    EXPECT_LE(used, 32768u);
    ASSERT_GE(env.size(), 2u);
    EXPECT_EQ(env[0], "COMSPEC=C:\\VORK\\COMMAND.COM");
    ASSERT_EQ(env[1].rfind("PATH=C:\\VORK;", 0), 0u);
    std::string rest = env[1].substr(std::strlen("PATH=C:\\VORK;"));
    int kept = 0;
    // The last directory has no semicolon after it: npos is cut to the size, and at then passes
    // the size and ends the loop. A stray semicolon at the end would give an empty piece and fail.
    for (size_t at = 0; at <= rest.size(); ++kept) {
      size_t end = std::min(rest.find(';', at), rest.size());
      EXPECT_EQ(rest.substr(at, end - at), dos_deep) << "whole directories only";
      at = end + 1;
    }
    size_t path_end = env[0].size() + 1 + env[1].size() + 1;
    if (count == 37) {
      EXPECT_EQ(kept, 37);
    } else {
      EXPECT_LT(kept, count);
      // One more directory needs a semicolon, its 218 characters and the closing NUL. Here
      // path_end is 41 + 219 * kept, so 149 is the one count that meets both this and the limit
      // above.
      EXPECT_GT(path_end + 1 + dos_deep.size() + 1, 32768u) << "as many as fit";
    }
  }
  setenv("PATH", saved_path.c_str(), 1);
  unsetenv("VORK_PROGRAMS");
  unsetenv("VORK_DRIVES");
}

}  // namespace
