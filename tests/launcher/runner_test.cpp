// SPDX-License-Identifier: GPL-2.0-or-later
// The program runner against the recording DOS: what goes out to EXEC, in
// which order, with which tail and FCBs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "tests/launcher/fake_dos.h"

namespace {

using Strings = std::vector<std::string>;

// Checks how RunProgram turns a name, a tail and an environment into a series of EXEC attempts,
// and tests the environment lookup and the FCB filling on their own. The fixture scripts the fake
// DOS so that one chosen path at most can start, and Run prepares the environment and the tail
// buffer before the call. The tests then compare the recorded attempts, the tail bytes and the
// child status with expected values. Loops over a table call SetUp again for each case, because
// attempts would otherwise pile up from one case to the next.
std::string Env(const Strings& vars) {
  std::string block;
  // The NUL becomes part of the block: "PA=1" adds five bytes. The empty string that ends the list
  // is left to dos::environment or the caller.
  for (const auto& v : vars) block += v + '\0';
  return block;
}

// Runs `name` with `tail` (CR, NUL added) the way the loop does; every EXEC
// fails unless `starts` names its path.
struct Runner : ::testing::Test {
  // While this is empty it equals no path, so every attempt fails and the whole search order
  // shows. SetUp does not clear it; the handler reads it at each EXEC, so it may be set after
  // SetUp.
  std::string starts;
  void SetUp() override {
    fake::reset();
    fake::state().on_exec = [this](const fake::Exec& e) {
      return e.path == starts ? fake::Outcome{dos::kOk, 0x0042}
                              : fake::Outcome{dos::kFileNotFound, 0};
    };
  }
  void Run(const Strings& env, const char* name, const std::string& tail = " \r") {
    fake::state().environment = Env(env);
    // Builds the block from the variables just stored, so it has to follow that assignment and
    // come before RunProgram.
    EnvironmentSegment = dos::environment();
    // The filler makes a count byte or CR that was not written stand out from a zero or from text
    // of an earlier case.
    std::memset(TailBuffer, 0x55, sizeof TailBuffer);
    // Byte 0 stays free for the count, and the extra byte copied is the NUL behind the text.
    std::memcpy(TailBuffer + 1, tail.c_str(), tail.size() + 1);
    RunProgram(name, reinterpret_cast<char*>(TailBuffer + 1));
  }
  // Failed attempts are included, since the fake records each EXEC before it answers.
  Strings Paths() const {
    Strings out;
    for (const auto& e : fake::state().execs) out.push_back(e.path);
    return out;
  }
};

// Leading blanks count and trailing ones do not: " Vk1995 " is one blank and six characters, so 7,
// with the last blank dropped.
TEST_F(Runner, TailCountDropsTrailingBlanks) {
  struct Case {
    std::string text;
    int count;
    std::string sent;
  } cases[] = {
      {" Vk1995 \r", 7, " Vk1995"},
      {" \r", 0, ""},
      {" a  \r", 2, " a"},
      {"\r", 0, ""},
      {"   \r", 0, ""},
      {" a b\r", 4, " a b"},
      {"  x\r", 3, "  x"},
      {" a \r more \r", 2, " a"},  // only up to the first CR
  };
  for (const auto& c : cases) {
    SetUp();
    starts = "X.EXE";
    Run({}, "X.EXE", c.text);
    ASSERT_EQ(fake::state().execs.size(), 1u) << c.text;
    const auto& e = fake::state().execs[0];
    EXPECT_EQ(e.count, c.count) << c.text;
    EXPECT_EQ(e.tail, c.sent) << c.text;
    // For " a  " the count is 2, so the CR must now stand where the first trailing blank was.
    EXPECT_EQ(e.after, '\r') << c.text;
    // The fake took its count through the pointer passed to EXEC; this looks at the launcher's own
    // buffer.
    EXPECT_EQ(TailBuffer[0], c.count) << "the count byte lies in front of the text";
  }
}

// Nothing starts here, so each case lists the full order: the bare name, the PATH elements from
// left to right, then the interpreter. An element that is too long drops out without ending the
// search.
TEST_F(Runner, CandidatesFollowPath) {
  const std::string kInterp = "C:\\COMMAND.COM";
  const std::string comspec = "COMSPEC=" + kInterp;
  // The element has 3 + 49 = 52 characters; a backslash, the 10 of "vorkui.exe" and the NUL make
  // 64. One more "X" makes 65, and the element is skipped.
  const std::string long52(49, 'L');  // "C:\" + 49: with '\', the name and the NUL exactly 64
  struct Case {
    const char* what;
    Strings env;
    Strings tried;
  } cases[] = {
      {"no PATH", {comspec}, {"vorkui.exe", kInterp}},
      {"empty PATH", {"PATH=", comspec}, {"vorkui.exe", kInterp}},
      {"two directories",
       {"PATH=C:\\DOS;D:\\TOOLS\\", comspec},
       {"vorkui.exe", "C:\\DOS\\vorkui.exe", "D:\\TOOLS\\vorkui.exe", kInterp}},
      {"leading ';' tries the root first",
       {"PATH=;C:\\DOS", comspec},
       {"vorkui.exe", "\\vorkui.exe", "C:\\DOS\\vorkui.exe", kInterp}},
      {"trailing ';' adds nothing",
       {"PATH=C:\\DOS;", comspec},
       {"vorkui.exe", "C:\\DOS\\vorkui.exe", kInterp}},
      {"empty element inside",
       {"PATH=C:\\A;;C:\\B", comspec},
       {"vorkui.exe", "C:\\A\\vorkui.exe", "\\vorkui.exe", "C:\\B\\vorkui.exe", kInterp}},
      {"lower-case name",
       {"path=c:\\dos", comspec},
       {"vorkui.exe", "c:\\dos\\vorkui.exe", kInterp}},
      {"a similar longer name is not PATH", {"PATHEXT=C:\\X", comspec}, {"vorkui.exe", kInterp}},
      {"element that just fits",
       {"PATH=C:\\" + long52, comspec},
       {"vorkui.exe", "C:\\" + long52 + "\\vorkui.exe", kInterp}},
      {"element one too long is skipped",
       {"PATH=C:\\" + long52 + "X;C:\\DOS", comspec},
       {"vorkui.exe", "C:\\DOS\\vorkui.exe", kInterp}},
      {"element far too long is skipped",
       {"PATH=C:\\" + std::string(300, 'Q') + ";C:\\DOS", comspec},
       {"vorkui.exe", "C:\\DOS\\vorkui.exe", kInterp}},
  };
  for (const auto& c : cases) {
    SetUp();
    Run(c.env, "vorkui.exe", " Vk1995 \r");
    EXPECT_EQ(Paths(), c.tried) << c.what;
  }
}

TEST_F(Runner, StopsAtTheFirstThatStarts) {
  struct Case {
    const char* starts;
    Strings tried;
  } cases[] = {
      {"vorkui.exe", {"vorkui.exe"}},  // the current directory wins over PATH
      {"C:\\DOS\\vorkui.exe", {"vorkui.exe", "C:\\DOS\\vorkui.exe"}},
      {"D:\\TOOLS\\vorkui.exe", {"vorkui.exe", "C:\\DOS\\vorkui.exe", "D:\\TOOLS\\vorkui.exe"}},
  };
  for (const auto& c : cases) {
    SetUp();
    starts = c.starts;
    Run({"PATH=C:\\DOS;D:\\TOOLS\\", "COMSPEC=C:\\COMMAND.COM"}, "vorkui.exe", " Vk1995 \r");
    EXPECT_EQ(Paths(), c.tried) << c.starts;
    // The status travels from the scripted outcome through the fake's pending status into
    // ChildStatus.
    EXPECT_EQ(ChildStatus, 0x0042) << c.starts;
  }
}

TEST_F(Runner, MenuProgramFoundNowhereGoesToTheInterpreter) {
  starts = "C:\\COMMAND.COM";
  Run({"COMSPEC=C:\\COMMAND.COM"}, "vorkui.exe", " Vk1995 \r");
  ASSERT_EQ(Paths(), (Strings{"vorkui.exe", "C:\\COMMAND.COM"}));
  const auto& e = fake::state().execs[1];
  // The two blanks are the one put behind the name and the one that opens the program's own tail.
  // The count is 3 for "/C ", 10 for the name, 1 for the blank and 7 for " Vk1995", so 21.
  EXPECT_EQ(e.tail, "/C vorkui.exe  Vk1995");
  EXPECT_EQ(e.count, 21);
  EXPECT_EQ(e.after, '\r');
  // The FCBs stay those of the program's own tail.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.fcb1.data()) + 1, 11), "VK1995     ");
  EXPECT_EQ(ChildStatus, 0x0042) << "the interpreter's status is the child status";
}

TEST_F(Runner, BatchFilesAreNeverStartedDirectly) {
  starts = "C:\\COMMAND.COM";
  // A PATH directory with a dot in its name holds no extension of the file.
  Run({"PATH=C:\\A.BAT;C:\\B.EXE\\", "COMSPEC=C:\\COMMAND.COM"}, "rundmp.bat", " \r");
  // Neither the bare name nor a PATH directory is tried, although PATH has two elements.
  ASSERT_EQ(Paths(), (Strings{"C:\\COMMAND.COM"}));
  // The program's own tail shrinks to nothing, yet the blank behind the name is still sent: 3 + 10
  // + 1 = 14.
  EXPECT_EQ(fake::state().execs[0].tail, "/C rundmp.bat ");
  EXPECT_EQ(fake::state().execs[0].count, 14);

  // Clears the first run's attempt, which would otherwise show up in the paths below.
  SetUp();
  starts = "C:\\COMMAND.COM";
  Run({"COMSPEC=C:\\COMMAND.COM"}, "RunDmp.Bat");
  EXPECT_EQ(Paths(), (Strings{"C:\\COMMAND.COM"})) << "the extension is compared upper-cased";
}

TEST_F(Runner, InterpreterPathFromComspec) {
  // 3 + 52 + 4 = 59, the longest path accepted here; the last case has 53 letters and so 60. The
  // path ends at a blank or a slash, so the switches do not count towards the length.
  const std::string fits = "C:\\" + std::string(52, 'C') + ".COM";  // 59 characters
  struct Case {
    const char* what;
    Strings env;
    std::string interpreter;  // empty: nothing started
  } cases[] = {
      {"switch after a blank", {"COMSPEC=C:\\COMMAND.COM /P"}, "C:\\COMMAND.COM"},
      {"switch right after the name", {"COMSPEC=C:\\COMMAND.COM/E:512"}, "C:\\COMMAND.COM"},
      {"lower-case name", {"comspec=c:\\dos\\command.com"}, "c:\\dos\\command.com"},
      {"none", {"PATH="}, ""},
      {"empty", {"COMSPEC="}, ""},
      {"59 characters fit", {"COMSPEC=" + fits + " /P"}, fits},
      {"60 characters do not", {"COMSPEC=C:\\" + std::string(53, 'C') + ".COM"}, ""},
  };
  for (const auto& c : cases) {
    SetUp();
    starts = c.interpreter;
    // Set after SetUp, which would clear it. A successful start overwrites it with 0x0042; when
    // nothing starts it remains and ends up in ChildStatus.
    fake::state().pending_status = 0x0777;  // left over, never read
    Run(c.env, "rundmp.bat");
    if (c.interpreter.empty()) {
      EXPECT_TRUE(fake::state().execs.empty()) << c.what;
      EXPECT_EQ(ChildStatus, 0x0777) << c.what << ": the status is still read";
    } else {
      EXPECT_EQ(Paths(), Strings{c.interpreter}) << c.what;
      EXPECT_EQ(ChildStatus, 0x0042) << c.what;
    }
    // Zero shows that the status was fetched, because fetching is what clears it in the fake.
    EXPECT_EQ(fake::state().pending_status, 0) << c.what;
  }
}

TEST_F(Runner, EnvironmentGoesToEveryProgram) {
  starts = "C:\\COMMAND.COM";
  Run({"COMSPEC=C:\\COMMAND.COM"}, "vorkui.exe");
  // Compares pointers, not text: the failed direct start and the interpreter must both be given
  // the very same block.
  for (const auto& e : fake::state().execs) EXPECT_EQ(e.environment, EnvironmentSegment) << e.path;
}

// Names match in either case but only in full, so "PAT" finds neither "PA" nor "path". The value
// starts behind the first '=', which makes it "a=b" for "X=a=b".
TEST(FindEnvironmentValue, Table) {
  const std::string block =
      Env({"COMSPEC=C:\\COMMAND.COM", "path=c:\\dos", "PA=1", "PATHX=2", "EMPTY=", "X=a=b"}) +
      std::string(2, '\0');
  // The lookup reads this string directly, without the fake's copy, so `block` must outlive the
  // loop.
  EnvironmentSegment = block.c_str();
  struct Case {
    const char* name;
    bool found;
    const char* value;
  } cases[] = {
      {"PATH", true, "c:\\dos"}, {"Path", true, "c:\\dos"}, {"COMSPEC", true, "C:\\COMMAND.COM"},
      {"PA", true, "1"},         {"PATHX", true, "2"},      {"EMPTY", true, ""},
      {"X", true, "a=b"},        {"PAT", false, ""},        {"COMSPEC=", false, ""},
      {"TEMP", false, ""},
  };
  for (const auto& c : cases) {
    // Starts as null so that the check below proves the lookup sets it even when the name is
    // missing.
    const char* value = nullptr;
    EXPECT_EQ(FindEnvironmentValue(c.name, value), c.found) << c.name;
    ASSERT_NE(value, nullptr) << c.name;
    EXPECT_STREQ(value, c.value) << c.name;
    if (!c.found) {
      // The last two bytes are the extra NULs, and the first of them is the empty string where the
      // search stops.
      EXPECT_EQ(value, block.c_str() + block.size() - 2) << "the NUL that ends the block";
    }
  }
}

std::string Fcb(const uint8_t* f) {
  // Drive byte 0 gives no prefix; 2 gives '@' + 2, so "B:".
  std::string s = f[0] ? std::string(1, static_cast<char>('@' + f[0])) + ":" : "";
  s.append(reinterpret_cast<const char*>(f) + 1, 11);
  for (int i = 12; i < FcbSize; ++i)
    if (f[i] != 0) s += "!";  // the other 25 bytes stay zero
  return s;
}

// Words are split at blanks up to the first CR, and a third word is ignored. A name is
// upper-cased, cut to 8 characters and padded, with 3 more for the extension, so
// "verylongname.extension" gives "VERYLONGEXT". The first dot divides the two, and '*' is kept
// rather than expanded.
TEST(FillFcbsFromTail, Table) {
  struct Case {
    const char* tail;
    const char* fcb1;
    const char* fcb2;
  } cases[] = {
      {" Vk1995\r\r", "VK1995     ", "           "},
      {"\r", "           ", "           "},
      {" song.mod\r", "SONG    MOD", "           "},
      {" b:song.mod c:x\r", "B:SONG    MOD", "C:X          "},
      {" a:\r", "A:           ", "           "},
      {" verylongname.extension next\r", "VERYLONGEXT", "NEXT       "},
      {" one two three\r", "ONE        ", "TWO        "},
      {"   spaced    out   \r", "SPACED     ", "OUT        "},
      {" *.? x?\r", "*       ?  ", "X?         "},
      {" a.b.c\r", "A       B.C", "           "},
      {" one\r two\r", "ONE        ", "           "},
      {" .mod\r", "        MOD", "           "},
      {" x: y:\r", "X:           ", "Y:           "},
  };
  for (const auto& c : cases) {
    // Filler in both blocks makes a byte that was not cleared show up as "!" in the text compared
    // below.
    std::memset(Fcb1, 0x55, FcbSize);
    std::memset(Fcb2, 0x55, FcbSize);
    FillFcbsFromTail(c.tail);
    EXPECT_EQ(Fcb(Fcb1), c.fcb1) << c.tail;
    EXPECT_EQ(Fcb(Fcb2), c.fcb2) << c.tail;
  }
}

}  // namespace
