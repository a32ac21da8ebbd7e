// The player on a sound device (SDL's dummy driver, which takes the sound
// at the real rate): the screen, what it shows as heard, and the keys.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fixtures.h"
#include "tests/support/headless.h"

namespace {

using Page = std::array<uint16_t, 2000>;

std::string Text(const Page& p, int col, int row, int len) {
  std::string s;
  for (int i = 0; i < len; ++i)
    s += static_cast<char>(p[static_cast<size_t>(row * 80 + col + i)] & 0xFF);
  return s;
}

// A screen that keeps every frame shown, and keys that arrive once so many
// frames have been shown.
class ScreenIo : public fixtures::HostIo {
 public:
  std::vector<std::pair<size_t, uint16_t>> keys;  // (after this many frames, key)
  std::vector<Page> frames;
  bool ended = false;

  uint16_t* BeginScreen() override { return page_.data(); }
  void ShowScreen() override { frames.push_back(page_); }
  void EndScreen() override { ended = true; }
  bool PollKey(uint16_t& key) override {
    if (next_ >= keys.size() || frames.size() < keys[next_].first) return false;
    key = keys[next_++].second;
    return true;
  }
  void SleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

 private:
  Page page_{};
  size_t next_ = 0;
};

int RowShown(const Page& p) {
  std::string where = Text(p, 9, 5, 69);
  size_t at = where.find("Row ");
  return at == std::string::npos ? -1 : std::atoi(where.c_str() + at + 4);
}

class Device : public ::testing::Test {
 protected:
  vt::TempTree tree;
  ScreenIo io;
  void SetUp() override {
    io.cwd = tree.path();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
  void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    fixtures::WriteFile(tree.path() + "/" + name, bytes);
  }
};

// The decoder runs ahead by the whole buffer; the screen follows the ear,
// for a buffer of many chunks as well.
TEST_F(Device, TheScreenShowsTheRowBeingHeard) {
  Put("A.MOD", fixtures::TestMod(12, 24));
  ASSERT_EQ(dmp::RunPlayer(" A.MOD -L -S44100 -T1000", io), 0);
  ASSERT_FALSE(io.frames.empty());
  EXPECT_TRUE(io.ended);
  EXPECT_EQ(Text(io.frames[0], 9, 2, 5), "A.MOD");
  EXPECT_LE(RowShown(io.frames[0]), 2)
      << "the first frame shows what is heard, not what is decoded";
  int last = 0;
  for (const Page& p : io.frames) {
    int row = RowShown(p);
    EXPECT_GE(row, last) << Text(p, 9, 5, 69);
    last = row;
  }
  EXPECT_GE(last, 8) << "the rows move on while the module plays";
}

TEST_F(Device, KeysMoveThroughTheListPauseChangeTheVolumeAndQuit) {
  for (const char* name : {"A.MOD", "B.MOD", "C.MOD"}) Put(name, fixtures::TestMod(12, 24));
  io.keys = {{5, 0x316E},    // n: next
             {10, 0x4E2B},   // +: volume
             {15, 0x3920},   // Space: pause
             {25, 0x3920},   // Space: go on
             {30, 0x1970},   // p: previous
             {35, 0x011B}};  // Esc
  ASSERT_EQ(dmp::RunPlayer(" A.MOD B.MOD C.MOD -L -T50", io), 0);
  EXPECT_TRUE(io.ended);
  std::vector<std::string> files;
  for (const Page& p : io.frames) {
    std::string f = Text(p, 9, 2, 5);
    if (files.empty() || files.back() != f) files.push_back(f);
  }
  EXPECT_EQ(files, (std::vector<std::string>{"A.MOD", "B.MOD", "A.MOD"}));
  ASSERT_GE(io.frames.size(), 35u);
  EXPECT_LE(io.frames.size(), 37u) << "Esc ends the list at once";
  EXPECT_NE(Text(io.frames[8], 54, 0, 25).find("Volume 100%"), std::string::npos);
  EXPECT_NE(Text(io.frames[12], 54, 0, 25).find("Volume 110%"), std::string::npos);
  // Paused: marked, and the time stands still.
  std::string where = Text(io.frames[17], 9, 5, 69);
  EXPECT_NE(where.find("PAUSED"), std::string::npos) << where;
  EXPECT_EQ(Text(io.frames[23], 9, 5, 69), where);
  EXPECT_EQ(Text(io.frames[28], 9, 5, 69).find("PAUSED"), std::string::npos);
}

}  // namespace
