#include <gtest/gtest.h>

#include "outside/player/settings.h"
#include "outside/player/source.h"

namespace {

struct TailCase {
  const char* tail;
  int rate, volume, separation, buffer_ms, rows;
  bool quality, no_loop, random, mono, eight_bit, no_screen;
  size_t messages;
};

TEST(CommandTail, SwitchesAsTheMenusWriteThem) {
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
    EXPECT_EQ(messages.size(), c.messages);
  }
}

TEST(CommandTail, ListsAndPathsInOrder) {
  dmp::Settings s;
  std::vector<std::string> messages;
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
      {"  A.MOD  \r\n\t\r\nB C.MOD\n", {"A.MOD", "B C.MOD"}},
  };
  for (const Case& c : cases) EXPECT_EQ(dmp::SplitListLines(c.text), c.lines) << c.text;
}

}  // namespace
