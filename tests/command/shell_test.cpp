// SPDX-License-Identifier: GPL-2.0-or-later
// The real COMMAND.COM run headless in a host tree, with the fixture program
// standing in for the programs it starts.
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fixture_log.h"
#include "tests/support/headless.h"
#include "tests/support/users.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

using vt::Field;

// Each test gets its own tree, mounted whole as C: with home as the current directory. Started
// copies of the fixture program write lines to a log in the tree, and the tests read that log back
// to learn what ran and with which arguments.
struct Shell : ::testing::Test {
  vt::TempTree tree;
  std::string drives;
  std::vector<std::pair<std::string, std::string>> env;

  void SetUp() override {
    tree.dir("home");
    drives = "C=" + tree.path();
  }
  // Parent directories are made on the way, so "home/SUB/X.EXE" needs no separate step, and an
  // older copy is replaced.
  void Fixture(const std::string& rel) {
    fs::path to = fs::path(tree.path()) / rel;
    fs::create_directories(to.parent_path());
    fs::copy_file(FIXTURE_PROGRAM, to, fs::copy_options::overwrite_existing);
  }
  // drives and env are read at each call, so a test sets them before running. The log is not
  // cleared here: lines from several runs in one test pile up in order.
  vt::Result Run(const Strings& args) {
    vt::Options o;
    o.program = "COMMAND.COM";
    o.args = args;
    o.drives = drives;
    o.cwd = tree.path() + "/home";
    o.env = env;
    // The log path is added to the copy in the options, so env keeps only what the test put there.
    o.env.push_back({"FIXTURE_LOG", tree.path() + "/log"});
    return vt::RunHeadless(o);
  }
  vt::Result Line(const std::string& line) { return Run({"/C", line}); }
  Strings Runs() const {
    Strings out;
    // No log means that no program ran, which reads as an empty list.
    std::istringstream in(tree.exists("log") ? tree.read("log") : "");
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
  }
  // The DOS name of the program is the first word of the last log line.
  std::string Ran() const {
    Strings r = Runs();
    return r.empty() ? "(nothing)" : r.back().substr(0, r.back().find(' '));
  }
};

// Each row is a new interpreter, so CD SUB or ECHO OFF has no effect on the next one. ECHO drops
// one blank after its name and keeps the others: three blanks before "two" print as two. Even the
// rows that print an error end with exit code 0.
TEST_F(Shell, BuiltinCommands) {
  tree.dir("home/SUB");
  struct Case {
    const char* line;
    const char* output;
  } cases[] = {
      {"ECHO hello", "hello\r\n"},
      {"echo   two  blanks ", "  two  blanks \r\n"},
      {"ECHO", "ECHO is on\r\n"},
      {"ECHO.", "\r\n"},
      {"@ECHO OFF", ""},
      {"ECHO a|b>c;d&e$f `x` \"q\"", "a|b>c;d&e$f `x` \"q\"\r\n"},
      {"REM a | b > c", ""},
      {"CD", "C:\\HOME\r\n"},
      {"CD C:", "C:\\HOME\r\n"},
      {"CD Q:", "Invalid drive\r\n"},
      {"CD NOWHERE", "Invalid directory\r\n"},
      {"CD SUB", ""},
      {"Q:", "Invalid drive\r\n"},
      {"C:", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    vt::Result r = Line(c.line);
    EXPECT_EQ(r.line_output, c.output) << c.line;
    EXPECT_EQ(r.exit_code, 0) << c.line;
  }
  // A host shell would have taken the > in the ECHO row as a redirection and created this file.
  EXPECT_FALSE(tree.exists("home/c")) << "no redirection, no host shell";
}

TEST_F(Shell, WithoutSwitchOnlyANotice) {
  vt::Result r = Run({});
  EXPECT_EQ(r.line_output, "COMMAND.COM runs one command line: COMMAND /C line\r\n");
  EXPECT_EQ(r.exit_code, 0);
}

// The tail keeps its case and blanks: 2 blanks, "a.b", 3 blanks, "c:x.y" and 2 blanks are 15
// characters. The FCBs are made from the same text but in capitals, with "@" shown for a word that
// names no drive.
TEST_F(Shell, ProgramGetsTheRestOfTheLineExactly) {
  Fixture("home/FIX.EXE");
  vt::Result r = Line("fix.exe  a.b   c:x.y  ");
  Strings runs = Runs();
  // Stops the test here if nothing ran, because the checks below index the first line.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(Field(runs[0], "tail"), "  a.b   c:x.y  ");
  EXPECT_EQ(Field(runs[0], "count"), "15");
  EXPECT_EQ(Field(runs[0], "fcb1"), "@:A       B  ");
  EXPECT_EQ(Field(runs[0], "fcb2"), "C:X       Y  ");
  EXPECT_EQ(Field(runs[0], "dir"), "C:\\HOME");
  EXPECT_EQ(r.line_output, "");

  r = Line("FIX/X");
  // The slash ends the program's name and stays in the tail. The log now holds two runs, so the
  // last one is read.
  EXPECT_EQ(Field(Runs().back(), "tail"), "/X");
}

TEST_F(Shell, ExitCodeIsThatOfTheProgram) {
  Fixture("home/FIX.EXE");
  // With this setting the fixture ends with 7 when its tail is empty, and otherwise with the
  // number in the tail, as "FIX 42" shows.
  env = {{"FIXTURE_FIX", "7,tail"}};
  EXPECT_EQ(Line("FIX").exit_code, 7);
  EXPECT_EQ(Line("FIX 42").exit_code, 42);
  vt::Result r = Line("NOSUCH");
  EXPECT_EQ(r.line_output, "Bad command or file name\r\n");
  // A program that is not found gives 1, unlike a failing CD, which leaves 0.
  EXPECT_EQ(r.exit_code, 1);
}

TEST_F(Shell, SearchOrder) {
  tree.dir("bin");
  const char* old_path = std::getenv("PATH");
  std::string saved = old_path ? old_path : "";
  // The interpreter takes its search path from this process's environment. The tree's bin goes in
  // front of the old value, which is put back after the loop.
  setenv("PATH", (tree.path() + "/bin:" + saved).c_str(), 1);
  struct Case {
    Strings files;
    const char* line;
    const char* ran;  // the program's DOS name, or nothing
  } cases[] = {
      {{"home/X.COM", "home/X.EXE"}, "X", "X.COM"},
      {{"home/X.EXE", "bin/X.COM"}, "X", "X.EXE"},  // the current directory first
      {{"bin/X.COM", "bin/X.EXE"}, "X", "X.COM"},
      {{"bin/X.EXE"}, "x", "X.EXE"},
      {{"home/X.COM", "bin/X.EXE"}, "X.EXE", "X.EXE"},
      {{"home/X.TXT"}, "X.TXT", "(nothing)"},
      {{"home/SUB/X.EXE"}, "SUB\\X", "X.EXE"},
      {{"bin/X.EXE"},
       "SUB\\X",
       "(nothing)"},  // a name with a directory is not looked for along PATH
  };
  for (const auto& c : cases) {
    fs::remove_all(tree.path() + "/home");
    fs::remove_all(tree.path() + "/bin");
    // Without this, a case in which nothing runs would report the program of the case before it.
    fs::remove(tree.path() + "/log");
    tree.dir("home");
    tree.dir("bin");
    for (const auto& f : c.files) Fixture(f);
    vt::Result r = Line(c.line);
    EXPECT_EQ(Ran(), c.ran) << c.line << " with " << c.files[0];
    if (std::string(c.ran) == "(nothing)") {
      EXPECT_EQ(r.line_output, "Bad command or file name\r\n") << c.line;
    }
  }
  setenv("PATH", saved.c_str(), 1);
}

// Files the user does not control, and files the host cannot load, are
// passed over and the search goes on; a planted file is another user's
// under root, and one that anyone may write otherwise. The directory a
// file lies in does not matter, the links on the way to it do; a root file
// with a second link may have been linked in by anyone who can write where
// it lies.
TEST_F(Shell, CandidatesTheUserDoesNotControlOrCannotLoadArePassedOver) {
  // The interpreter runs under this user, and the tree is given to the same one. Whether the test
  // can switch users decides how a file is planted and which rows can be set up at all.
  const uid_t user = vt::OrdinaryUser();
  const bool root = vt::CanSwitchUsers();
  const char* old_path = std::getenv("PATH");
  std::string saved = old_path ? old_path : "";
  setenv("PATH", (tree.path() + "/bin:" + saved).c_str(), 1);
  // Planting takes two forms, so the expected reason in the message has to follow the one used
  // below.
  const std::string planted = root ? "belongs to another user" : "others may write it";
  enum Kind {
    kOwn,
    kPlanted,
    kNotExecutable,
    kOwnBatch,
    kPlantedBatch,
    kRootLinked,   // a hard link to a root-owned program kept in root/
    kOthersLink,   // another user's link to bin/
    kOwnDirLink,   // the user's own link to bin/
  };
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, Kind>> files;
    // Set on home after the files are in place. 01777 is 0777 with the sticky bit, which keeps
    // ordinary users from removing or renaming each other's files there.
    mode_t home_mode;
    const char* line;
    const char* ran;  // DOS path of the program that ran
    std::string output;
    bool needs_root = false;
  } cases[] = {
      {"planted in the current directory", {{"home/X.EXE", kPlanted}, {"bin/X.EXE", kOwn}}, 0755,
       "X", "C:\\BIN\\X.EXE", "Passed over C:\\HOME\\X.EXE: " + planted + "\r\n"},
      {"planted .COM before the user's .EXE", {{"home/X.COM", kPlanted}, {"home/X.EXE", kOwn}},
       0755, "X", "C:\\HOME\\X.EXE", "Passed over C:\\HOME\\X.COM: " + planted + "\r\n"},
      {"only planted", {{"home/X.EXE", kPlanted}}, 0755, "X", "(nothing)",
       "Passed over C:\\HOME\\X.EXE: " + planted + "\r\nBad command or file name\r\n"},
      {"not executable, the next one runs", {{"home/X.EXE", kNotExecutable}, {"bin/X.EXE", kOwn}},
       0755, "X", "C:\\BIN\\X.EXE", ""},
      {"only not executable", {{"home/X.EXE", kNotExecutable}}, 0755, "X", "(nothing)",
       "Error in EXE file\r\n"},
      {"the user's own in a sticky directory anyone may write", {{"home/X.EXE", kOwn}}, 01777,
       "X", "C:\\HOME\\X.EXE", ""},
      {"the user's own in a directory anyone may change", {{"home/X.EXE", kOwn}, {"bin/X.EXE", kOwn}},
       0777, "X", "C:\\HOME\\X.EXE", ""},
      {"planted batch file",
       {{"home/RUNDMP.BAT", kPlantedBatch}, {"bin/RUNDMP.BAT", kOwnBatch}},
       01777, "rundmp.bat", "(nothing)",
       "Passed over C:\\HOME\\RUNDMP.BAT: " + planted + "\r\nthe user's own\r\n"},
      {"a root program hard-linked into a sticky directory",
       {{"home/X.EXE", kRootLinked}, {"bin/X.EXE", kOwn}}, 01777, "X", "C:\\BIN\\X.EXE",
       "Passed over C:\\HOME\\X.EXE: has another link, which someone else may have made\r\n",
       true},
      {"a root program with a second link in a directory only the user may write",
       {{"home/X.EXE", kRootLinked}, {"bin/X.EXE", kOwn}}, 0755, "X", "C:\\HOME\\X.EXE", "",
       true},
      {"through another user's link to a directory", {{"home/TOOLS", kOthersLink}, {"bin/X.EXE", kOwn}},
       0755, "TOOLS\\X", "(nothing)",
       "Passed over C:\\HOME\\TOOLS\\X.EXE: reached through another user's link\r\n"
       "Bad command or file name\r\n",
       true},
      {"through the user's own link to a directory", {{"home/TOOLS", kOwnDirLink}, {"bin/X.EXE", kOwn}},
       0755, "TOOLS\\X", "C:\\BIN\\X.EXE", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Files of root and links of another user can only be made by root, so these rows are left out
    // otherwise.
    if (c.needs_root && !root) continue;
    // Everything is rebuilt for each row, because owners, modes and links from the last one would
    // change the result.
    fs::remove_all(tree.path() + "/home");
    fs::remove_all(tree.path() + "/bin");
    fs::remove_all(tree.path() + "/root");
    fs::remove(tree.path() + "/log");
    tree.dir("home");
    tree.dir("bin");
    tree.dir("root");
    for (const auto& [rel, kind] : c.files) {
      std::string at = tree.path() + "/" + rel;
      if (kind == kOwnBatch || kind == kPlantedBatch) {
        tree.file(rel, kind == kOwnBatch ? "@ECHO the user's own\r\n" : "@ECHO planted\r\n");
      } else if (kind == kOthersLink || kind == kOwnDirLink) {
        // Skips the chmod at the end of the loop, which would follow the link and change bin
        // instead.
        ASSERT_EQ(symlink((tree.path() + "/bin").c_str(), at.c_str()), 0);
        continue;
      } else if (kind == kRootLinked) {
        Fixture("root/X.EXE");
        chmod((tree.path() + "/root/X.EXE").c_str(), 0755);
        // A hard link is a second name for the same file, so the mode set on root/X.EXE holds here
        // too and the count of links becomes two.
        ASSERT_EQ(link((tree.path() + "/root/X.EXE").c_str(), at.c_str()), 0);
        continue;
      } else {
        Fixture(rel);
      }
      // Only a program needs the execute bit. The user's own batch file has 0644 as well and still
      // runs, since the interpreter reads it as text.
      chmod(at.c_str(), kind == kNotExecutable ? 0644 : kind == kOwnBatch ? 0644 : 0755);
    }
    tree.dir("run");
    chmod((tree.path() + "/run").c_str(), 0700);
    // The tree goes to the user first and single files are handed on afterwards, so that the
    // second step has the last word.
    vt::GiveTo(tree.path(), user);
    for (const auto& [rel, kind] : c.files) {
      std::string at = tree.path() + "/" + rel;
      // Changing the owner through this name changes root/X.EXE as well, as both are one file.
      if (kind == kRootLinked) vt::GiveTo(at, 0);
      if (kind == kOthersLink) {
        // lchown changes the link itself; chown would follow it and give bin away.
        ASSERT_EQ(lchown(at.c_str(), vt::kOtherUser, vt::kOtherUser), 0);
      }
      // All other kinds are finished by now and must not become foreign or writable by anyone.
      if (kind != kPlanted && kind != kPlantedBatch) continue;
      // Another owner is the stronger setup but needs root. Otherwise mode 0777 lets anyone write
      // the file, which is the other reason for passing it over.
      if (root)
        vt::GiveTo(at, vt::kOtherUser);
      else
        chmod(at.c_str(), 0777);
    }
    chmod((tree.path() + "/home").c_str(), c.home_mode);
    // Built by hand rather than through Run, which sets neither a user nor a runtime directory.
    vt::Options o;
    o.program = "COMMAND.COM";
    o.args = {"/C", c.line};
    o.drives = drives;
    o.cwd = tree.path() + "/home";
    // Run as someone else, the interpreter from the build gets a private
    // programs directory: in the tree.
    o.env = {{"FIXTURE_LOG", tree.path() + "/log"}, {"XDG_RUNTIME_DIR", tree.path() + "/run"}};
    o.uid = static_cast<int>(user);
    vt::Result r = vt::RunHeadless(o);
    Strings runs = Runs();
    // The full DOS path is compared, because X.EXE can lie in both home and bin and the name alone
    // would not tell which one ran.
    EXPECT_EQ(runs.empty() ? "(nothing)" : Field(runs.back(), "at"), c.ran);
    // A candidate that was passed over must not have run before the next one did.
    EXPECT_LE(runs.size(), 1u);
    EXPECT_EQ(r.line_output, c.output);
  }
  setenv("PATH", saved.c_str(), 1);
}

// Lines may end in CR LF, a lone LF or a lone CR, and the file ends at the 0x1A mark even with
// more text behind it. Empty lines and labels do nothing and are not echoed.
TEST_F(Shell, BatchFileRunsLineByLine) {
  Fixture("home/FIX.EXE");
  tree.dir("home/SUB");
  // The literal is split after \x1A because the E and C of the next ECHO are hex digits and would
  // become part of the escape.
  tree.file("home/T.BAT",
            "ECHO first\r\n"
            "@ECHO OFF\r\n"
            "ECHO second\r\n"
            "\r\n"
            ":label\n"
            "CD SUB\n"
            "rem x\r"
            "..\\FIX one two\r\n"
            "ECHO ON\r\n"
            "@ECHO quiet\r\n"
            "ECHO loud\x1A"
            "ECHO after the end mark\r\n");
  vt::Result r = Line("T");
  // A line is echoed behind a prompt with the directory of that moment, so the last one shows
  // HOME\SUB after CD SUB. Lines starting with @ and those between ECHO OFF and ECHO ON leave only
  // their output.
  EXPECT_EQ(r.line_output,
            "C:\\HOME>ECHO first\r\n"
            "first\r\n"
            "second\r\n"
            "quiet\r\n"
            "C:\\HOME\\SUB>ECHO loud\r\n"
            "loud\r\n");
  Strings runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(Field(runs[0], "dir"), "C:\\HOME\\SUB");
  EXPECT_EQ(Field(runs[0], "tail"), " one two");
}

// A names B without CALL, so control does not come back and "never" is not printed. The echo state
// passes into the second file: "in b" appears without a prompt line, though B.BAT does not turn
// echo off itself.
TEST_F(Shell, BatchStartedFromABatchTakesOverAndCallReturns) {
  tree.file("home/A.BAT", "@ECHO OFF\r\nB\r\nECHO never\r\n");
  tree.file("home/B.BAT", "ECHO in b\r\n");
  tree.file("home/C.BAT", "@ECHO OFF\r\nCALL B\r\nECHO back in c\r\n");
  EXPECT_EQ(Line("A").line_output, "in b\r\n");
  EXPECT_EQ(Line("C").line_output, "in b\r\nback in c\r\n");
  // The file calls itself until the nesting limit stops it. The @ keeps the calls out of the
  // output, so only the final message is left.
  tree.file("home/SELF.BAT", "@CALL SELF\r\n");
  vt::Result r = Line("SELF");
  EXPECT_EQ(r.line_output, "Batch files nested too deeply\r\n(press a key)\r\n");
}

// A batch job that could not start its program (the play of a batch file
// whose player is nowhere) asks for a key before it ends, so that whatever
// comes next does not draw over its lines at once; a job whose program ran,
// and a single command line, do not. (How long it waits: the cycle tests.)
TEST_F(Shell, ABatchJobThatStartedNothingAsksForAKey) {
  Fixture("home/FIX.EXE");
  // The lines after the failed program still run, and their success does not cancel the wait for a
  // key.
  tree.file("home/NOPLAYER.BAT", "@echo off\r\nNOSUCH.EXE @VORKTMP.TMP\r\nC:\r\nCD C:\\HOME\r\n");
  tree.file("home/PLAYER.BAT", "@echo off\r\nFIX @VORKTMP.TMP\r\n");
  tree.file("home/SAYS.BAT", "@echo off\r\nECHO only words\r\n");
  // A missing NONE.BAT counts as a batch job and asks for a key, while a missing NOSUCH.EXE typed
  // as a single command does not. SAYS starts no program either, but nothing in it failed.
  const struct {
    const char* line;
    const char* output;
  } cases[] = {
      {"C:\\HOME\\NOPLAYER.BAT", "Bad command or file name\r\n(press a key)\r\n"},
      {"NOPLAYER", "Bad command or file name\r\n(press a key)\r\n"},
      {"C:\\HOME\\NONE.BAT", "Bad command or file name\r\n(press a key)\r\n"},
      {"PLAYER", ""},
      {"SAYS", "only words\r\n"},
      {"NOSUCH.EXE", "Bad command or file name\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Line(c.line).line_output, c.output) << c.line;
}

TEST_F(Shell, DriveChangeAndDirectoriesPerDrive) {
  tree.dir("d/MUSIC");
  Fixture("home/FIX.EXE");
  // D: is a directory inside C:, and each drive remembers its own current directory. CD D:\MUSIC
  // therefore leaves the job on C:, the later D: arrives in MUSIC, and CD C: prints a directory
  // that has not moved.
  drives = "C=" + tree.path() + ";D=" + tree.path() + "/d";
  tree.file("home/T.BAT",
            "@ECHO OFF\r\n"
            "CD D:\\MUSIC\r\n"
            "C:\\HOME\\FIX\r\n"
            "D:\r\n"
            "C:\\HOME\\FIX\r\n"
            "CD C:\r\n");
  vt::Result r = Line("T");
  Strings runs = Runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(Field(runs[0], "dir"), "C:\\HOME") << "CD of another drive keeps the current one";
  EXPECT_EQ(Field(runs[1], "dir"), "D:\\MUSIC");
  EXPECT_EQ(r.line_output, "C:\\HOME\r\n");
}

// Characters that a host shell would act on are plain text here, either part of a file name or
// passed on in the tail.
TEST_F(Shell, NamesWithShellCharactersOnlyNameFiles) {
  Fixture("home/A$B.EXE");
  Fixture("home/FIX.EXE");
  tree.dir("home/x&y");
  vt::Result r = Line("A$B ; touch pwned & echo $HOME | cat `id` $(id) \"q\"");
  Strings runs = Runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(Ran(), "A$B.EXE");
  EXPECT_EQ(Field(runs[0], "tail"), " ; touch pwned & echo $HOME | cat `id` $(id) \"q\"");
  // Only a blank or slash ends a name, so "FIX;touch" is looked for as one file and not found.
  // Quotes belong to the name too, which is why "FIX.EXE" in quotes fails although the file
  // exists.
  for (const char* line : {"$(touch pwned)", "`touch pwned`", "touch pwned; FIX", "FIX;touch pwned",
                           "\"FIX.EXE\"", "FIX|touch pwned", "FIX&&touch pwned"}) {
    r = Line(line);
    EXPECT_EQ(r.line_output, "Bad command or file name\r\n") << line;
  }
  tree.file("home/T.BAT", "@ECHO OFF\r\nCD x&y\r\n..\\FIX\r\n");
  r = Line("T");
  EXPECT_EQ(r.line_output, "");
  EXPECT_EQ(Field(Runs().back(), "dir"), "C:\\HOME\\X&Y");
  // A touch run by a host shell would leave its file in the current directory or at the top of the
  // tree.
  EXPECT_FALSE(tree.exists("home/pwned"));
  EXPECT_FALSE(tree.exists("pwned"));
}

TEST_F(Shell, CtrlCWaitsForTheProgramThenEndsTheBatchJob) {
  Fixture("home/FIX.EXE");
  env = {{"FIXTURE_FIX", "ctrl-c-parent,0,0"}};
  tree.file("home/T.BAT", "@ECHO OFF\r\nFIX\r\nFIX\r\nFIX\r\n");
  vt::Result r = Line("T");
  Strings runs = Runs();
  // The two lines are the start and end of the first FIX. The end line shows that the program was
  // not cut short, and a second FIX would have added more.
  ASSERT_EQ(runs.size(), 2u) << "one run, and the interpreter waited for its end";
  EXPECT_EQ(runs[1], "FIX.EXE end");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.line_output, "");
}

}  // namespace
