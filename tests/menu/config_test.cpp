// VORK.CFG: the first run, what each line does, the bad files, and saving.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/headless.h"
#include "tests/support/users.h"

namespace {

using vt::Frame;
using vt::Options;
using vt::Result;
using vt::RunHeadless;
using vt::TempTree;

Options In(const TempTree& home, const std::string& keys) {
  Options o;
  o.cwd = home.path();
  o.keys = keys;
  return o;
}

// The home directory as DOS sees it with C: the directory that holds it,
// wherever the temporary directory lies and whatever its host names.
std::string DosDir(const TempTree& t) {
  std::string s = "C:" + t.path().substr(t.path().rfind('/'));
  for (char& c : s) c = c == '/' ? '\\' : static_cast<char>(std::toupper(c));
  return s;
}

bool ShowsNotice(const Result& run) {
  for (const Frame& f : run.frames)
    if (f.text(26, 11, 28) == "Creating new config file....") return true;
  return false;
}

TEST(Config, FirstRunShowsTheNoticeWaitsAndCreatesTheFileOnlyAtTheEnd) {
  TempTree home;
  Result waiting = RunHeadless(In(home, ""));
  EXPECT_TRUE(waiting.script_ended);
  EXPECT_TRUE(ShowsNotice(waiting));
  const Frame& f = waiting.last();
  EXPECT_EQ(f.text(32, 12, 13), "(press a key)");
  EXPECT_EQ(f.attr(26, 11), 0x4F);
  EXPECT_FALSE(home.exists("VORK.CFG")) << "nothing is written at start-up";

  // An extended key is taken whole: its second code does not reach the list.
  Options o = In(home, "F1 Esc");
  o.drives = "C=" + home.path().substr(0, home.path().rfind('/'));
  Result run = RunHeadless(o);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(home.read("VORK.CFG"), DosDir(home) + "\r\n\r\nDMP.EXE\r\n1\r\n");
}

TEST(Config, LinesAreTakenAsTheyStand) {
  TempTree home;
  home.file("VORK.CFG", "\\\r\n -S22000 -I7\r\nc:\\players\\dmp.exe /x\r\n0\r\n");
  Result run = RunHeadless(In(home, "Esc"));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_FALSE(ShowsNotice(run));
  EXPECT_EQ(home.read("VORK.CFG"), "\\\r\n -S22000 -I7\r\nc:\\players\\dmp.exe /x\r\n0\r\n");
}

TEST(Config, TheFourthLineSetsTheWindowStyle) {
  const struct {
    const char* file;
    const char* saved_style;
    bool grows;
  } cases[] = {
      {"\\\r\n\r\nDMP.EXE\r\n0\r\n", "0", false},
      {"\\\r\n\r\nDMP.EXE\r\n1\r\n", "1", true},
      {"\\\r\n\r\nDMP.EXE\r\n257\r\n", "1", true},
      {"\\\r\n\r\nDMP.EXE\r\n", "0", false},  // three lines only
      {"\\\r\n\r\nDMP.EXE\r\n  2  \r\n", "2", false},
      {"\\\r\n\r\nDMP.EXE\r\n-1\r\n", "255", false},
      {"\\\r\n\r\nDMP.EXE\r\n00000000000000000000000000000000001\r\n", "1", true},  // a long 1
  };
  for (const auto& c : cases) {
    TempTree home;
    home.file("VORK.CFG", c.file);
    Result run = RunHeadless(In(home, "Esc"));
    EXPECT_EQ(run.exit_code, 1) << c.file;
    int steps = 0;
    for (const Frame& f : run.frames) steps += f.reason == 'D';
    // The main window grows in ten steps, the exit screen in some more.
    EXPECT_EQ(steps > 0, c.grows) << c.file;
    EXPECT_EQ(home.read("VORK.CFG"), std::string("\\\r\n\r\nDMP.EXE\r\n") + c.saved_style + "\r\n");
  }
}

TEST(Config, AFourthLineThatIsNoNumberEndsWith106BeforeTheMainWindow) {
  // A vertical tab is no blank, and a NUL does not end the number.
  const std::string lines[] = {"word", "1x", "99999999999", "--1", "+", "\v5", {'5', '\0', '7'}};
  for (const std::string& line : lines) {
    TempTree home;
    std::string file = "\\\r\n\r\nDMP.EXE\r\n" + line + "\r\n";
    home.file("VORK.CFG", file);
    Result run = RunHeadless(In(home, "Esc"));
    EXPECT_EQ(run.exit_code, 106) << line;
    EXPECT_TRUE(run.tick_vector_restored);
    ASSERT_FALSE(run.frames.empty());
    const Frame& f = run.last();
    EXPECT_EQ(f.cell(40, 12) >> 8, 0x71) << "the desktop is painted, the main window is not";
    EXPECT_NE(f.ch(0, 1), 0xC9);
    EXPECT_EQ(home.read("VORK.CFG"), file) << "nothing is saved";
  }
}

bool ShowsText(const Frame& f, const std::string& text) {
  for (int row = 0; row < 25; ++row)
    if (f.text(0, row, 80).find(text) != std::string::npos) return true;
  return false;
}

TEST(Config, AFileThatOpensButCannotBeReadEndsWithItsRunTimeError) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"four lines", "C:\\GONE\r\n -S22000\r\nDMP.EXE\r\n1\r\n"},
      {"one line", "C:\\GONE"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    TempTree home;
    home.file("VORK.CFG", c.bytes);
    Options o = In(home, "Esc");
    o.env.push_back({"VORK_FAULTS", "read:VORK.CFG"});
    Result run = RunHeadless(o);
    // DOS's read fault is the run-time error's number and so the exit code.
    EXPECT_EQ(run.exit_code, 30) << c.what;
    EXPECT_TRUE(run.tick_vector_restored) << c.what;
    ASSERT_FALSE(run.frames.empty()) << c.what;
    const Frame& f = run.last();
    EXPECT_TRUE(ShowsText(f, "Runtime error 30 ")) << c.what;
    EXPECT_FALSE(ShowsNotice(run)) << c.what;
    EXPECT_NE(f.ch(0, 1), 0xC9) << c.what << ": no main window";
    EXPECT_EQ(home.read("VORK.CFG"), c.bytes) << c.what << ": nothing is saved";
    EXPECT_FALSE(home.exists("VORK.$$$")) << c.what;
  }
}

TEST(Config, BadFilesNeitherCrashNorHang) {
  std::string binary;
  for (int i = 0; i < 256; ++i)
    if (i != '\r' && i != '\n') binary += static_cast<char>(i);
  const struct {
    std::string name;
    std::string bytes;
    int exit_code;
  } cases[] = {
      {"binary bytes", binary + "\r\n" + binary + "\n" + binary + "\r\n1\r\n", 1},
      {"a 1 MB line", std::string(1 << 20, 'A') + "\r\n\r\nDMP.EXE\r\n0\r\n", 1},
      {"no line ends", "C:\\MODS -S22000 DMP.EXE", 1},
      {"CR-only line ends", "\\\r -Q\rDMP.EXE\r0\r", 1},
      {"empty", "", 1},
  };
  for (const auto& c : cases) {
    TempTree home;
    home.file("VORK.CFG", c.bytes);
    Result run = RunHeadless(In(home, "Esc"));
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name;
    EXPECT_FALSE(ShowsNotice(run)) << c.name;
    EXPECT_TRUE(home.exists("VORK.CFG")) << c.name;
  }
}

TEST(Config, ALongLineKeepsItsFirst255Characters) {
  TempTree home;
  std::string options(300, 'x');
  home.file("VORK.CFG", "\\\r\n" + options + "\r\nDMP.EXE\r\n0\r\n");
  RunHeadless(In(home, "Esc"));
  EXPECT_EQ(home.read("VORK.CFG"), "\\\r\n" + options.substr(0, 255) + "\r\nDMP.EXE\r\n0\r\n");
}

TEST(Config, CrOnlyLinesAreLines) {
  TempTree home;
  home.file("VORK.CFG", "\\\r -Q\rDMP.EXE\r0\r");
  RunHeadless(In(home, "Esc"));
  EXPECT_EQ(home.read("VORK.CFG"), "\\\r\n -Q\r\nDMP.EXE\r\n0\r\n");
}

TEST(Config, ADirectoryOrAnUnreadableFileGetsTheNoticeAndIsLeftAlone) {
  {
    TempTree home;
    home.dir("VORK.CFG");
    Result run = RunHeadless(In(home, "x Esc"));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(ShowsNotice(run));
    struct stat st;
    ASSERT_EQ(stat((home.path() + "/VORK.CFG").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
  }
  {
    // Root reads any file: the program runs as an ordinary user.
    TempTree home;
    home.file("VORK.CFG", "\\\r\n\r\nDMP.EXE\r\n0\r\n");
    chmod((home.path() + "/VORK.CFG").c_str(), 0200);
    vt::GiveTo(home.path(), vt::OrdinaryUser());
    Options o = In(home, "x Esc");
    o.uid = static_cast<int>(vt::OrdinaryUser());
    Result run = RunHeadless(o);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(ShowsNotice(run));
  }
}

TEST(Config, AFailedSaveLeavesThePreviousFileIntact) {
  for (const char* fault : {"write:VORK.$$$", "full:VORK.$$$"}) {
    TempTree home;
    // A BrowseDir that is gone makes the save differ from the old file.
    std::string old = "C:\\GONE\r\n -OLD\r\nDMP.EXE\r\n0\r\n";
    home.file("VORK.CFG", old);
    Options o = In(home, "Esc");
    o.env.push_back({"VORK_FAULTS", fault});
    Result run = RunHeadless(o);
    EXPECT_EQ(run.exit_code, 1) << fault;
    EXPECT_EQ(home.read("VORK.CFG"), old) << fault;
    EXPECT_FALSE(home.exists("VORK.$$$")) << fault;
  }
}

TEST(Config, AReadOnlyFileStaysAsItIs) {
  TempTree home;
  std::string old = "C:\\GONE\r\n -OLD\r\nDMP.EXE\r\n1\r\n";
  home.file("VORK.CFG", old);
  chmod((home.path() + "/VORK.CFG").c_str(), 0444);
  Result run = RunHeadless(In(home, "Esc"));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(home.read("VORK.CFG"), old);
}

TEST(Config, ADeletedBrowseDirBecomesTheRootAndIsSavedSo) {
  TempTree home;
  home.file("VORK.CFG", "C:\\NO\\SUCH\\DIR\r\n\r\nDMP.EXE\r\n0\r\n");
  Result run = RunHeadless(In(home, "Esc"));
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(home.read("VORK.CFG"), "\\\r\n\r\nDMP.EXE\r\n0\r\n");
}

}  // namespace
