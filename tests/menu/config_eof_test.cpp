// SPDX-License-Identifier: GPL-2.0-or-later
// VORK.CFG as DOS editors and modern ones leave it: the Ctrl-Z that ends a
// DOS text file, and a UTF-8 byte-order mark.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "tests/support/headless.h"

namespace {

using vt::Options;
using vt::Result;
using vt::RunHeadless;
using vt::TempTree;

TEST(ConfigText, CtrlZEndsTheFile) {
  struct Case {
    const char* why;
    std::string file;
    std::string saved;
  };
  const Case cases[] = {
      {"after the last line", "\\\r\n -Q\r\nDMP.EXE\r\n0\r\n\x1A", "\\\r\n -Q\r\nDMP.EXE\r\n0\r\n"},
      {"right after the number", "\\\r\n -Q\r\nDMP.EXE\r\n0\x1A", "\\\r\n -Q\r\nDMP.EXE\r\n0\r\n"},
      {"with more after it", "\\\r\n -Q\r\nDMP.EXE\r\n0\r\n\x1Agarbage\r\nword\r\n",
       "\\\r\n -Q\r\nDMP.EXE\r\n0\r\n"},
      {"before the fourth line, which reads as 0", "\\\r\n -Q\r\nDMP.EXE\r\n\x1A" "1\r\n",
       "\\\r\n -Q\r\nDMP.EXE\r\n0\r\n"},
      {"in the middle of a line", "\\\r\n -Q\x1A -X\r\nDMP.EXE\r\n1\r\n", "\\\r\n -Q\r\n\r\n0\r\n"},
  };
  for (const Case& c : cases) {
    TempTree home;
    home.file("VORK.CFG", c.file);
    Options o;
    o.cwd = home.path();
    o.keys = "Esc";
    Result run = RunHeadless(o);
    EXPECT_EQ(run.exit_code, 1) << c.why;
    EXPECT_EQ(home.read("VORK.CFG"), c.saved) << c.why;
  }
}

// DOS knows no byte-order mark: it is part of the first line, so the browse
// directory it starts is no directory and the browser starts in the root,
// while the other lines hold.
TEST(ConfigText, AByteOrderMarkIsPartOfTheFirstLine) {
  TempTree home;
  home.dir("MODS");
  // With nothing mounted, C: is the host root.
  std::string mods = "C:" + home.path() + "/MODS";
  for (char& c : mods) c = c == '/' ? '\\' : static_cast<char>(std::toupper(c));
  home.file("VORK.CFG", mods + "\r\n -Q\r\nDMP.EXE\r\n0\r\n");
  Options plain;
  plain.cwd = home.path();
  plain.keys = "Esc";
  ASSERT_EQ(RunHeadless(plain).exit_code, 1);
  ASSERT_EQ(home.read("VORK.CFG"), mods + "\r\n -Q\r\nDMP.EXE\r\n0\r\n");

  home.file("VORK.CFG", "\xEF\xBB\xBF" + mods + "\r\n -Q\r\nDMP.EXE\r\n0\r\n");
  Options o;
  o.cwd = home.path();
  o.keys = "Esc";
  Result run = RunHeadless(o);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(home.read("VORK.CFG"), "\\\r\n -Q\r\nDMP.EXE\r\n0\r\n");
}

}  // namespace
