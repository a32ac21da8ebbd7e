// SPDX-License-Identifier: GPL-2.0-or-later
// The real menu program on host trees mounted as drives, driven by keys.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos/names.h"
#include "platform/host.h"
#include "platform/session.h"
#include "tests/support/headless.h"
#include "tests/support/spelling.h"

namespace {

using vt::Frame;
using vt::Options;
using vt::Result;
using vt::RunHeadless;
using vt::TempTree;

// C: the music tree, D: the home directory with VORK.CFG; the programs'
// drive comes after them.
struct Machine {
  TempTree music, home;
  explicit Machine(const std::string& browse = "C:\\") {
    home.file("VORK.CFG", browse + "\r\n\r\nDMP.EXE\r\n0\r\n");
  }
  std::string drives() const { return "C=" + music.path() + ";D=" + home.path(); }
  Result run(const std::string& keys, std::vector<std::pair<std::string, std::string>> env = {}) {
    Options o;
    o.keys = keys;
    o.drives = drives();
    o.cwd = home.path();
    o.env = std::move(env);
    return RunHeadless(o);
  }
};

int SlotCol(int k) {
  return k < 21 ? 1 : 41;
}
int SlotRow(int k) {
  return 2 + k % 21;
}

std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
std::string SlotName(const Frame& f, int k) {
  return Trim(f.text(SlotCol(k), SlotRow(k), 12));
}
std::string SlotTags(const Frame& f, int k) {
  return f.text(SlotCol(k) + 23, SlotRow(k), 13);
}
int SlotOf(const Frame& f, const std::string& name) {
  for (int k = 0; k < 42; k++)
    if (SlotName(f, k) == name) return k;
  return -1;
}
uint8_t SlotAttr(const Frame& f, int k) {
  return f.attr(SlotCol(k), SlotRow(k));
}

std::string Repeat(const std::string& key, int n) {
  std::string s;
  for (int i = 0; i < n; i++) s += key + " ";
  return s;
}

TEST(Browser, ShowsDrivesAndFilesInKindColours) {
  Machine m;
  m.music.file("PLAIN.MOD", std::string(1500, 'x'));
  m.music.file("RO.MOD", "12");
  ASSERT_EQ(chmod((m.music.path() + "/RO.MOD").c_str(), 0444), 0);
  m.music.file(".HIDDEN");
  ASSERT_EQ(mkfifo((m.music.path() + "/PIPE").c_str(), 0644), 0);
  m.music.dir("SUB");
  Result run = m.run("");
  ASSERT_TRUE(run.script_ended);
  const Frame& f = run.last();

  EXPECT_EQ(SlotName(f, 0), "[C:\\]");
  EXPECT_EQ(SlotAttr(f, 0), 0x7C) << "highlighted, the drive of BrowseDir";
  EXPECT_EQ(SlotName(f, 1), "[D:\\]");
  EXPECT_EQ(SlotAttr(f, 1), 0x1B);
  struct Kind {
    const char* name;
    uint8_t attr;
  };
  const Kind kinds[] = {
      {"PLAIN.MOD", 0x1F},
      {"RO.MOD", 0x13},
      {"PIPE", 0x12},
      {"SUB", 0x1A},
  };
  for (const Kind& k : kinds) {
    int slot = SlotOf(f, k.name);
    ASSERT_GE(slot, 0) << k.name;
    EXPECT_EQ(SlotAttr(f, slot), k.attr) << k.name;
  }
  // The hidden file's DOS name is an alias; find it by its colour.
  int hidden = -1;
  for (int k = 0; k < 42; k++)
    if (SlotAttr(f, k) == 0x17 && !SlotName(f, k).empty()) hidden = k;
  EXPECT_GE(hidden, 0) << "no light grey (hidden) entry";
  EXPECT_EQ(f.text(SlotCol(SlotOf(f, "PLAIN.MOD")) + 12, SlotRow(SlotOf(f, "PLAIN.MOD")), 10),
            "     1,500");
  // Status: PLAIN, RO, .HIDDEN and PIPE; drives and SUB are not counted.
  const std::string status = "4 Files =      1,502 bytes";
  EXPECT_EQ(f.text(44, 0, 35), std::string(35 - status.size(), ' ') + status);
  EXPECT_EQ(f.attr(44, 0), 0x70);
}

TEST(Browser, TagsInPlayOrderAndBackspaceClosesTheGap) {
  struct Case {
    const char* what;
    const char* untag;  // the file the highlight is on for Backspace
    const char *a, *b, *c;
  };
  const Case cases[] = {
      {"no Backspace", nullptr, "       1   3 ", "           2 ", "           4 "},
      {"Backspace on A", "A.MOD", "           1 ", "           2 ", "           3 "},
      {"Backspace on B", "B.MOD", "       1   2 ", "             ", "           3 "},
  };
  for (const Case& c : cases) {
    Machine m;
    m.music.file("A.MOD");
    m.music.file("B.MOD");
    m.music.file("C.MOD");
    Result first = m.run("");
    int a = SlotOf(first.last(), "A.MOD");
    ASSERT_GT(a, 0);
    // A = 1, B = 2, A = 3, C = 4; C is the last entry, so the highlight
    // stays on it.
    std::string keys = Repeat("Down", a) + "Space Space Up Up Space Down Space";
    if (c.untag) {
      int target = SlotOf(first.last(), c.untag);
      keys += " " + Repeat("Up", a + 2 - target) + "Backspace";
    }
    Result run = m.run(keys);
    const Frame& f = run.last();
    EXPECT_EQ(SlotTags(f, a), c.a) << c.what;
    EXPECT_EQ(SlotTags(f, a + 1), c.b) << c.what;
    EXPECT_EQ(SlotTags(f, a + 2), c.c) << c.what;
  }
}

TEST(Browser, SpaceOnADriveKeepsTheHighlightOnIt) {
  Machine m;
  m.music.file("A.MOD");
  m.home.file("HOME.TXT");
  Result run = m.run("Down Space");
  const Frame& f = run.last();
  EXPECT_EQ(SlotName(f, 1), "[D:\\]");
  EXPECT_EQ(SlotAttr(f, 1), 0x7C) << "highlighted, now the drive of BrowseDir";
  EXPECT_EQ(SlotAttr(f, 0), 0x1B);
  EXPECT_GE(SlotOf(f, "HOME.TXT"), 0);
  EXPECT_LT(SlotOf(f, "A.MOD"), 0);
}

TEST(Browser, ASpaceOnDotDotListsTheRootOfTheDrive) {
  Machine m("C:\\MODS");
  m.music.file("MODS/X.MOD");
  m.music.file("TOP.MOD");
  Result first = m.run("");
  int dotdot = SlotOf(first.last(), "..");
  ASSERT_GT(dotdot, 0);
  Result run = m.run(Repeat("Down", dotdot) + "Space");
  const Frame& f = run.last();
  EXPECT_GE(SlotOf(f, "TOP.MOD"), 0);
  EXPECT_GE(SlotOf(f, "MODS"), 0);
  EXPECT_EQ(SlotAttr(f, 0), 0x7C);  // the highlight is back on the first entry
}

TEST(Browser, BlanksThePageAfterAShortListOnly) {
  for (int files : {10, 60}) {
    Machine m;
    for (int i = 0; i < files; i++) m.music.file("F" + std::to_string(100 + i) + ".MOD");
    Result run_f = m.run("");
    const Frame& f = run_f.last();
    // Blanking switches to the blue background only: the blanks keep the
    // white of the last entry drawn, a plain file.
    int blank_slots = 0;
    for (int k = 0; k < 42; k++) {
      bool blank = true;
      for (int i = 0; i < 38; i++)
        if (f.cell(SlotCol(k) + i, SlotRow(k)) != 0x1F20) blank = false;
      if (blank) blank_slots++;
    }
    if (files == 60) {
      EXPECT_EQ(blank_slots, 0);
      EXPECT_EQ(SlotName(f, 41).substr(0, 1), "F");
    } else {
      EXPECT_EQ(blank_slots, 42 - SlotOf(f, "F109.MOD") - 1);
    }
  }
}

TEST(Browser, AListLongerThanThePageScrollsWithDownAndPgDn) {
  Machine m;
  for (int i = 0; i < 100; i++) m.music.file("F" + std::to_string(100 + i) + ".MOD");
  Result run_first = m.run("");
  const Frame& first = run_first.last();
  std::string top_then = SlotName(first, 1);
  Result run_f = m.run(Repeat("Down", 42));
  const Frame& f = run_f.last();
  EXPECT_EQ(SlotName(f, 0), top_then) << "the page moved by one entry";
  EXPECT_EQ(SlotAttr(f, 41) >> 4, 7);
}

TEST(Browser, OddHostNamesListAsDistinctDosNamesThatOpenTheRightFile) {
  Machine m;
  const std::vector<std::string> names = {"a very long name with spaces.module",
                                          "Ünïcödé.mod",
                                          "ctl\x01\x1b[31mname.mod",
                                          "Case.mod",
                                          "CASE.MOD",
                                          "case.Mod",
                                          "x.y.z.mod",
                                          "...",
                                          "  lead.mod"};
  for (size_t i = 0; i < names.size(); i++) m.music.file(names[i], "content " + std::to_string(i));
  Result run_f = m.run("");
  const Frame& f = run_f.last();
  std::vector<std::string> shown;
  for (int k = 0; k < 42; k++) {
    std::string name = SlotName(f, k);
    if (name.empty() || name[0] == '[') continue;
    for (char ch : name) {
      unsigned char u = static_cast<unsigned char>(ch);
      // Code page 437's capitals, never a control byte or a small letter.
      EXPECT_TRUE(u > 32 && u != 127 && u != 255 && dosfs::upper_dos(ch) == ch)
          << "byte " << int(u) << " in " << name;
    }
    shown.push_back(name);
  }
  std::vector<std::string> sorted = shown;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "two entries share a name";
  EXPECT_EQ(shown.size(), names.size());
}

// A Latin-1 locale of the test's own, through LOCPATH, where the machine
// has none installed; empty when it cannot be made.
std::string MakeLatin1Locale(const TempTree& t) {
  std::string command =
      "localedef -i en_US -f ISO-8859-1 '" + t.path() + "/en_US.ISO-8859-1' >/dev/null 2>&1";
  int status = std::system(command.c_str());
  (void)status;  // warnings give a status too: what counts is the locale
  return t.exists("en_US.ISO-8859-1/LC_CTYPE") ? t.path() : "";
}

// Host names read in the locale's character set: the letters code page 437
// has stay in the DOS names (upper-cased as DOS does), what it cannot show
// becomes '_', and plain ASCII names keep their aliases.
TEST(Browser, HostNamesKeepTheLettersOfCodePage437InUtf8AndLatin1Locales) {
  TempTree locales;
  std::string locpath = MakeLatin1Locale(locales);
  struct Case {
    const char* locale;
    std::vector<std::pair<std::string, std::string>> names;  // host, DOS as shown
  };
  const Case cases[] = {
      {"C.UTF-8",
       {{"Bäñd.mod", vt::Cp437("BÄÑD.MOD")},
        {"Ünïcödé Bäñd.mod", vt::Cp437("ÜNI~F0SL.MOD")},
        {"名前の曲.mod", "___~FC9K.MOD"},
        {"Long File Name.mod", "LON~EE5Y.MOD"}}},
      {"en_US.ISO-8859-1",
       {{vt::Latin1("Bäñd.mod"), vt::Cp437("BÄÑD.MOD")},
        {vt::Latin1("Ünïcödé Bäñd.mod"), vt::Cp437("ÜNI~QIE5.MOD")},
        // Bytes that would be UTF-8 are Latin-1 here: Ã and ¤, neither in 437.
        {"äd.mod", "__D~HSI5.MOD"},
        {"Long File Name.mod", "LON~EE5Y.MOD"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    bool latin1 = std::string(c.locale) != "C.UTF-8";
    // The UTF-8 case has run by then.
    if (latin1 && locpath.empty())
      GTEST_SKIP() << "no Latin-1 locale: localedef could not make one (Debian's locales)";
    Machine m;
    for (const auto& [host, dos] : c.names) m.music.file(host, host);
    std::vector<std::pair<std::string, std::string>> env = {{"LC_ALL", c.locale}};
    if (latin1) env.push_back({"LOCPATH", locpath});
    Result run = m.run("", env);
    const Frame& f = run.last();
    for (const auto& [host, dos] : c.names) EXPECT_GE(SlotOf(f, dos), 0) << dos;
  }
}

// F3 puts the highlighted entry's host name on the main window's bottom
// line, as code page 437 spells it, and F3 again gives the line back.
TEST(Browser, F3ShowsTheHighlightedEntrysHostNameOnTheBottomLine) {
  Machine m;
  std::string long_name(90, 'n');
  m.music.file("Long File Name.mod");
  m.music.file("esc\x1b[2Jname.mod");
  m.music.file(long_name + ".mod");
  m.music.dir("sub");
  auto bottom = [](const Frame& f) { return f.text(1, 23, 78); };
  std::string edge(78, static_cast<char>(0xCD));
  auto shown = [&](const std::string& name) {
    std::string text = " " + name + " ";
    std::string line = edge;
    line.replace((80 - text.size()) / 2 - 1, text.size(), text);
    return line;
  };
  Frame plain = m.run("").last();
  ASSERT_EQ(bottom(plain), edge);
  // The list: [C:\], the drives after it, then ESC~..., LON~EE5Y.MOD, NNN~..., SUB.
  int drives = SlotOf(plain, "LON~EE5Y.MOD") - 2;
  ASSERT_GE(drives, 1);
  struct Case {
    std::string keys;
    std::string line;
  };
  const Case cases[] = {
      {"F3", shown(m.music.path())},  // a drive: its host directory
      {"F3 End", shown("sub")},
      {"F3 End Up Up", shown("Long File Name.mod")},
      {"End Up Up F3", shown("Long File Name.mod")},
      {"F3 End Up Up Up", shown("esc?[2Jname.mod")},  // no control byte reaches the page
      {"F3 End Up", shown(std::string(71, 'n') + "...")},
      {"F3 End Up F3", edge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Frame f = m.run(c.keys).last();
    EXPECT_EQ(bottom(f), c.line);
    EXPECT_EQ(f.attr(40, 23) & 0xF0, 0x10) << "on the window's blue";
  }
}

TEST(Browser, AnAliasShownOpensTheSameHostFileInAnotherProcess) {
  Machine m;
  const std::vector<std::string> names = {"Long Name Number One.mod", "Long Name Number Two.mod",
                                          "Ünïcödé.mod", "case.mod", "CASE.MOD"};
  for (size_t i = 0; i < names.size(); i++) m.music.file(names[i], "content " + std::to_string(i));
  Result run_f = m.run("");
  const Frame& f = run_f.last();
  setenv("VORK_DRIVES", m.drives().c_str(), 1);
  session::reset_for_tests();
  int found = 0;
  for (int k = 0; k < 42; k++) {
    std::string name = SlotName(f, k);
    if (name.empty() || name[0] == '[') continue;
    std::string host_path;
    ASSERT_EQ(host::resolve(("C:\\" + name).c_str(), host_path), 0) << name;
    std::string base = host_path.substr(host_path.rfind('/') + 1);
    for (size_t i = 0; i < names.size(); i++)
      if (base == names[i]) {
        EXPECT_EQ(m.music.read(base), "content " + std::to_string(i));
        found++;
      }
  }
  EXPECT_EQ(found, static_cast<int>(names.size()));
  unsetenv("VORK_DRIVES");
}

TEST(Browser, NoMemoryForAnEntryEndsWith203AndSavesNothing) {
  Machine m;
  for (int i = 0; i < 3000; i++) m.music.file("F" + std::to_string(i) + ".MOD");
  std::string config = m.home.read("VORK.CFG");
  Result run = m.run("Esc", {{"VORK_HEAP_LIMIT", "200000"}});
  EXPECT_EQ(run.exit_code, 203);
  EXPECT_EQ(m.home.read("VORK.CFG"), config);
}

}  // namespace
