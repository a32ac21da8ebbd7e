// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "outside/player/settings.h"
#include "outside/player/source.h"

namespace {

// One tail and the whole state expected after it, untouched settings included. Rows are filled by
// position, with five ints and then six bools side by side, so two values swapped within a group
// still compile.
struct TailCase {
  const char* tail;
  int rate, volume, separation, buffer_ms, rows;
  bool quality, no_loop, random, mono, eight_bit, no_screen;
  size_t messages;
};

TEST(CommandTail, SwitchesAsTheMenusWriteThem) {
  // The empty tail pins the defaults that the other rows fall back on. A dash ends the switch
  // before it: -S22000-Q is two switches. The buffer length is the exception to refusing what is
  // out of range: -T1 ends as 20 with no message, while -S3999 leaves the rate at 44100 and adds
  // one.
  const TailCase cases[] = {
      {"", 44100, 100, 100, 250, 25, false, false, false, false, false, false, 0},
      {" @VORKTMP.TMP -S22000 -Q -A150", 22000, 150, 100, 250, 25, true, false, false, false, false, false, 0},
      {" @L -L -O -M -8 -X -N40 -T500 -Z50", 44100, 100, 40, 500, 50, false, true, true, true, true, true, 0},
      {" -S22000-Q", 22000, 100, 100, 250, 25, true, false, false, false, false, false, 0},
      {" -s8000 -q", 8000, 100, 100, 250, 25, true, false, false, false, false, false, 0},
      // Sound-card switches are accepted and change nothing.
      {" -I7 -P220 -D1 -C3 -F2 -G -GT -B -E", 44100, 100, 100, 250, 25, false, false, false, false, false, false, 0},
      // Out of range or malformed: named and ignored.
      {" -S3999 -S60001 -Sabc -S", 44100, 100, 100, 250, 25, false, false, false, false, false, false, 4},
      {" -A1000 -N101 -Z40 -Qx -W -", 44100, 100, 100, 250, 25, false, false, false, false, false, false, 6},
      {" -T99999999999999999999 -T1", 44100, 100, 100, 20, 25, false, false, false, false, false, false, 0},
      {" -S60000 -A0 -N0", 60000, 0, 0, 250, 25, false, false, false, false, false, false, 0},
  };
  for (const TailCase& c : cases) {
    // Settings and messages are new for each row, so nothing set by one tail can hide a failure in
    // the next.
    dmp::Settings s;
    std::vector<std::string> messages;
    dmp::ParseCommandTail(c.tail, s, messages);
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(s.rate, c.rate);
    EXPECT_EQ(s.volume, c.volume);
    EXPECT_EQ(s.separation, c.separation);
    EXPECT_EQ(s.buffer_ms, c.buffer_ms);
    EXPECT_EQ(s.rows, c.rows);
    EXPECT_EQ(s.quality, c.quality);
    EXPECT_EQ(s.no_loop, c.no_loop);
    EXPECT_EQ(s.random, c.random);
    EXPECT_EQ(s.mono, c.mono);
    EXPECT_EQ(s.eight_bit, c.eight_bit);
    EXPECT_EQ(s.no_screen, c.no_screen);
    // Only the number of messages is compared here; MessagesNameTheSwitch looks at their text.
    EXPECT_EQ(messages.size(), c.messages);
  }
}

// Every form the menus accept and store for a typed value is the number
// it reads as there.
TEST(CommandTail, ValuesInEveryFormTheMenusStore) {
  struct Case {
    const char* tail;
    int volume, separation, rate, buffer_ms;
  };
  // A $ starts a hexadecimal number: $3e7 is 3*256 + 14*16 + 7 = 999, the highest volume taken,
  // since 1000 is refused below. In -S22000-A-0-Q the dash after A is the sign of the zero, and
  // the one after the 0 starts the next switch.
  const Case cases[] = {
      {" -A50 -N50", 50, 50, 44100, 250},
      {" -A+50 -N+50", 50, 50, 44100, 250},
      {" -A$32 -N$32", 50, 50, 44100, 250},
      {" -A$3e7 -N$064", 999, 100, 44100, 250},
      {" -A  50 -N  50", 50, 50, 44100, 250},
      {" -A  +$32 -N   -0", 50, 0, 44100, 250},
      {" -A-0 -N-0", 0, 0, 44100, 250},
      {" -A-$0 -N+0", 0, 0, 44100, 250},
      {" -A0050 -N000", 50, 0, 44100, 250},
      {" -S04000 -T00500", 100, 100, 4000, 500},
      {" -S22000-A-0-Q", 0, 100, 22000, 250},
  };
  for (const Case& c : cases) {
    dmp::Settings s;
    std::vector<std::string> messages;
    dmp::ParseCommandTail(c.tail, s, messages);
    SCOPED_TRACE(c.tail);
    EXPECT_EQ(s.volume, c.volume);
    EXPECT_EQ(s.separation, c.separation);
    EXPECT_EQ(s.rate, c.rate);
    EXPECT_EQ(s.buffer_ms, c.buffer_ms);
    // The streamed text is evaluated only when the check fails, so messages[0] is not read from an
    // empty vector.
    EXPECT_TRUE(messages.empty()) << messages[0];
    // Catches a blank-separated value, as in "-A  50", that is left over and taken for a file
    // name.
    EXPECT_TRUE(s.paths.empty()) << "a value became a list entry: " << s.paths[0];
  }
  // Not numbers, or outside the range: named, and the setting stays.
  // Past 2^64 a wrapping count would come round to 50 (2^64 + 50, and
  // $10000000000000032); it is out of range.
  const char* refused[] = {" -A-5", " -A1000", " -A$", " -A+", " -A5x", " -N101", " -N$65", " -A -8",
                           " -A18446744073709551666", " -N$10000000000000032", " -A-18446744073709551566"};
  // Each tail must give exactly one message. In "-A -8" it is for the -A without a value, as -8
  // stands as a switch. The last tail is the negative twin of the wrapping count: 2^64 -
  // 18446744073709551566 is 50, so negating it in 64 bits would also give a valid volume. $65 is
  // 101, one past the top of the separation.
  for (const char* tail : refused) {
    dmp::Settings s;
    std::vector<std::string> messages;
    dmp::ParseCommandTail(tail, s, messages);
    EXPECT_EQ(s.volume, 100) << tail;
    EXPECT_EQ(s.separation, 100) << tail;
    EXPECT_EQ(messages.size(), 1u) << tail;
  }
  // A blank-separated word that is a switch stays one: "-A -8" is 8-bit.
  dmp::Settings s;
  std::vector<std::string> messages;
  // -T takes the next word as its value, but only that one, so X.MOD remains a path.
  dmp::ParseCommandTail(" -A -8 -T 300 X.MOD", s, messages);
  EXPECT_TRUE(s.eight_bit);
  EXPECT_EQ(s.buffer_ms, 300);
  EXPECT_EQ(s.paths, std::vector<std::string>{"X.MOD"});
}

TEST(CommandTail, ListsAndPathsInOrder) {
  dmp::Settings s;
  std::vector<std::string> messages;
  // Runs of blanks and a tab both separate words, and a switch between two paths does not disturb
  // their order. The lone @ names no list: it adds a message and no empty entry to lists.
  dmp::ParseCommandTail("  @A.TMP C:\\MODS\\X.MOD\t@B -L Y.S3M @", s, messages);
  EXPECT_EQ(s.lists, (std::vector<std::string>{"A.TMP", "B"}));
  EXPECT_EQ(s.paths, (std::vector<std::string>{"C:\\MODS\\X.MOD", "Y.S3M"}));
  EXPECT_TRUE(s.no_loop);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("@"), std::string::npos);
}

TEST(CommandTail, MessagesNameTheSwitch) {
  dmp::Settings s;
  std::vector<std::string> messages;
  dmp::ParseCommandTail(" -W5 -S100", s, messages);
  // Must stop the test on a wrong count, because the lines below index the vector. The messages
  // come in the order of the switches.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find("-W5"), std::string::npos);
  EXPECT_NE(messages[1].find("-S100"), std::string::npos);
}

TEST(ListLines, LineEndsBlanksAndEmptyLines) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"\r\n\r\n", {}},
      {"C:\\A.MOD\r\nC:\\B.MOD\r\n", {"C:\\A.MOD", "C:\\B.MOD"}},
      {"A\nB", {"A", "B"}},
      {"A\rB\r", {"A", "B"}},
      {"\xEF\xBB\xBF" "C:\\A.MOD\r\nB\r\n", {"C:\\A.MOD", "B"}},
      {"A\r\n\x1A\r\nB\r\n", {"A"}},
      {"A\r\nB\x1A", {"A", "B"}},
      {"\xEF\xBB\xBF\x1A", {}},
      {"A\xEF\xBB\xBF\r\n", {"A\xEF\xBB\xBF"}},
      {"  A.MOD  \r\n\t\r\nB C.MOD\n", {"A.MOD", "B C.MOD"}},
  };
  for (const Case& c : cases) EXPECT_EQ(dmp::SplitListLines(c.text), c.lines) << c.text;
}

// From a shell each argument is one word, blanks and all; "--" ends the
// switches. The same words in a DOS tail split at the blanks.
TEST(CommandTail, ShellArgumentsAreWholeWords) {
  // In {"-A", "50", "50"} the first 50 is the value and the second a path. Only the first "--"
  // ends the switches; a later one is a path like any other word. An empty argument is dropped
  // without a message.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> paths, lists;
    int volume;
    size_t messages;
  } cases[] = {
      {{"Long File Name.mod", "dir/"}, {"Long File Name.mod", "dir/"}, {}, 100, 0},
      {{"-A", "50", "50"}, {"50"}, {}, 50, 0},
      {{"@my list.txt", "-Q"}, {}, {"my list.txt"}, 100, 0},
      {{"--", "-A50", "@x", "--"}, {"-A50", "@x", "--"}, {}, 100, 0},
      {{"-A50", "", "a.mod"}, {"a.mod"}, {}, 50, 0},
      {{"-W", "a.mod"}, {"a.mod"}, {}, 100, 1},
  };
  for (const auto& c : cases) {
    // Reads the first argument, so every row needs at least one.
    SCOPED_TRACE(c.args[0]);
    dmp::Settings s;
    std::vector<std::string> messages;
    dmp::ParseArguments(c.args, s, messages);
    EXPECT_EQ(s.paths, c.paths);
    EXPECT_EQ(s.lists, c.lists);
    EXPECT_EQ(s.volume, c.volume);
    EXPECT_EQ(messages.size(), c.messages);
  }
  dmp::Settings tail;
  std::vector<std::string> messages;
  dmp::ParseCommandTail(" Long File Name.mod -- X.MOD", tail, messages);
  EXPECT_EQ(tail.paths, (std::vector<std::string>{"Long", "File", "Name.mod", "X.MOD"}));
  EXPECT_EQ(messages.size(), 2u) << "a DOS tail's -- is two empty switches, as before";
}

}  // namespace
