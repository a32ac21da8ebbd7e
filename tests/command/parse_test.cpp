// SPDX-License-Identifier: GPL-2.0-or-later
// The interpreter's pure parts, each a table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "outside/command/command.h"

namespace {

using command::Builtin;
using Strings = std::vector<std::string>;

// A /C counts in either case, after other words and even with its text glued on: " /Cecho" gives
// "echo". The blank after the switch goes, while inner and trailing blanks stay. A bare " /C" is
// found with an empty line, which is not the same result as no switch at all.
TEST(LineAfterSwitch, Table) {
  struct Case {
    const char* tail;
    bool found;
    const char* line;
  } cases[] = {
      {" /C rundmp.bat ", true, "rundmp.bat "},
      {"/C vorkui.exe  Vk1995", true, "vorkui.exe  Vk1995"},
      {" /c echo hi", true, "echo hi"},
      {" /P /E:512 /C x", true, "x"},
      {" C:\\ /C x", true, "x"},
      {" /Cecho", true, "echo"},
      {" /C", true, ""},
      {"", false, ""},
      {" /P", false, ""},
      {" echo /C", true, ""},
  };
  for (const auto& c : cases) {
    auto line = command::LineAfterSwitch(c.tail);
    EXPECT_EQ(line.has_value(), c.found) << c.tail;
    if (line) {
      EXPECT_EQ(*line, c.line) << c.tail;
    }
  }
}

// A builtin's name comes back in capitals and may be followed directly by a dot or backslash, so
// "cd.." splits into CD and "..", yet "CDX" is an ordinary name. Other names keep their case and
// end at a blank or slash: "prog/x y" gives "prog" and "/x y". A drive change is one letter and a
// colon with nothing but blanks behind it.
TEST(ParseLine, Table) {
  struct Case {
    const char* line;
    bool quiet;
    Builtin builtin;
    const char* name;
    const char* rest;
  } cases[] = {
      {"DMP.EXE @VORKTMP.TMP -S22000", false, Builtin::kNone, "DMP.EXE", " @VORKTMP.TMP -S22000"},
      {"  @  echo off", true, Builtin::kEcho, "ECHO", " off"},
      {"@echo off", true, Builtin::kEcho, "ECHO", " off"},
      {"ECHO.", false, Builtin::kEcho, "ECHO", "."},
      {"echo", false, Builtin::kEcho, "ECHO", ""},
      {"ECHOX", false, Builtin::kNone, "ECHOX", ""},
      {"cd..", false, Builtin::kCd, "CD", ".."},
      {"CD\\MODS", false, Builtin::kCd, "CD", "\\MODS"},
      {"chdir sub", false, Builtin::kCd, "CHDIR", " sub"},
      {"CDX", false, Builtin::kNone, "CDX", ""},
      {"rem a | b > c", false, Builtin::kRem, "REM", " a | b > c"},
      {"call other x", false, Builtin::kCall, "CALL", " other x"},
      {"c:", false, Builtin::kDrive, "C:", ""},
      {"D:   ", false, Builtin::kDrive, "D:", ""},
      {"D:X.EXE", false, Builtin::kNone, "D:X.EXE", ""},
      {"1:", false, Builtin::kNone, "1:", ""},
      {"prog/x y", false, Builtin::kNone, "prog", "/x y"},
      {"a;b&c|d$e", false, Builtin::kNone, "a;b&c|d$e", ""},
      {"\"quoted name\"", false, Builtin::kNone, "\"quoted", " name\""},
      {"", false, Builtin::kNone, "", ""},
      {"   ", false, Builtin::kNone, "", ""},
      {":label", false, Builtin::kNone, "", ""},
      {"@", true, Builtin::kNone, "", ""},
  };
  for (const auto& c : cases) {
    auto p = command::ParseLine(c.line);
    // The @ is taken off first, so "@" alone is quiet with an empty name. A label also has an
    // empty name, but is not quiet.
    EXPECT_EQ(p.quiet, c.quiet) << c.line;
    EXPECT_EQ(p.builtin, c.builtin) << c.line;
    EXPECT_EQ(p.name, c.name) << c.line;
    EXPECT_EQ(p.rest, c.rest) << c.line;
  }
}

// The tail is a count byte, the characters and a carriage return that is not counted. Text is cut
// at 126: 200 characters give a count of 126 and the return at index 127, which fills 128 bytes.
TEST(MakeTail, CountCharactersAndCr) {
  struct Case {
    std::string rest;
    int count;
  } cases[] = {
      {"", 0}, {" a", 2}, {"  a  ", 5}, {std::string(126, 'x'), 126}, {std::string(200, 'y'), 126}};
  for (const auto& c : cases) {
    auto t = command::MakeTail(c.rest);
    EXPECT_EQ(t[0], c.count) << c.rest;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.data()) + 1, t[0]),
              c.rest.substr(0, c.count));
    EXPECT_EQ(t[1 + c.count], '\r') << c.rest;
  }
}

// Makes an FCB readable: drive byte 2 becomes "B:" because '@' + 2 is 'B', and drive 0 adds
// nothing. The 11 characters after it are the name and extension, padded with blanks and without a
// dot.
std::string Fcb(const uint8_t* f) {
  std::string s = f[0] ? std::string(1, static_cast<char>('@' + f[0])) + ":" : "";
  return s + std::string(reinterpret_cast<const char*>(f) + 1, 11);
}

TEST(ParseFcbs, Table) {
  struct Case {
    const char* rest;
    const char* fcb1;
    const char* fcb2;
  } cases[] = {
      {" @VORKTMP.TMP -S22000", "@VORKTMPTMP", "-S22000    "},
      {"", "           ", "           "},
      {" b:song.mod  c:x", "B:SONG    MOD", "C:X          "},
      {" *.mod", "????????MOD", "           "},
      {" ab*.m*", "AB??????M??", "           "},
      {" C:\\MODS\\X.MOD", "C:           ", "           "},
      {" verylongname.extension", "VERYLONGEXT", "           "},
      {" a+b", "A          ", "           "},
  };
  for (const auto& c : cases) {
    uint8_t f1[37], f2[37];
    command::ParseFcbs(c.rest, f1, f2);
    EXPECT_EQ(Fcb(f1), c.fcb1) << c.rest;
    EXPECT_EQ(Fcb(f2), c.fcb2) << c.rest;
  }
}

// All three extensions are tried in one directory before the next is looked at, the current one
// first. Empty parts of the path are skipped, and a name with a directory ignores the path.
// Wildcards and other extensions give no candidates.
TEST(Candidates, Table) {
  struct Case {
    const char* name;
    const char* path;
    Strings tried;
  } cases[] = {
      {"X", "", {"X.COM", "X.EXE", "X.BAT"}},
      {"X",
       "C:\\DOS;D:\\TOOLS\\",
       {"X.COM", "X.EXE", "X.BAT", "C:\\DOS\\X.COM", "C:\\DOS\\X.EXE", "C:\\DOS\\X.BAT",
        "D:\\TOOLS\\X.COM", "D:\\TOOLS\\X.EXE", "D:\\TOOLS\\X.BAT"}},
      {"rundmp.bat", ";C:\\DOS;;", {"rundmp.bat", "C:\\DOS\\rundmp.bat"}},
      {"DMP.EXE", "C:", {"DMP.EXE", "C:DMP.EXE"}},
      {"x.com", "C:\\DOS", {"x.com", "C:\\DOS\\x.com"}},
      {"C:\\DMP\\DMP.EXE", "C:\\DOS", {"C:\\DMP\\DMP.EXE"}},
      {"SUB\\X", "C:\\DOS", {"SUB\\X.COM", "SUB\\X.EXE", "SUB\\X.BAT"}},
      {"README.TXT", "C:\\DOS", {}},
      {"*.EXE", "C:\\DOS", {}},
      {"C:\\", "C:\\DOS", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(command::Candidates(c.name, c.path), c.tried) << c.name;
}

}  // namespace
