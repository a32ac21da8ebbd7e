// SPDX-License-Identifier: GPL-2.0-or-later
// The player on a sound device (SDL's dummy driver, which takes the sound
// at the real rate): the screen, what it shows as heard, and the keys.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <sys/stat.h>

#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fixtures.h"
#include "outside/player/device.h"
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
  // Keys for another run, counted from its first frame.
  void Rewind(std::vector<std::pair<size_t, uint16_t>> more) {
    keys = std::move(more);
    next_ = 0;
    frames.clear();
  }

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
  bool AnyFrameHas(const std::string& needle) const {
    for (const Page& p : io.frames)
      for (int row = 0; row < 25; ++row)
        if (Text(p, 0, row, 80).find(needle) != std::string::npos) return true;
    return false;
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


// The shape of an archive that once hung the player: a small module, then
// members of zeros that take long to unpack. The module plays at once and
// Esc ends it within a second.
TEST_F(Device, AModuleBeforeHugeMembersPlaysAtOnceAndEscActs) {
  std::vector<modgen::NamedFile> files = {{"SONG.MOD", fixtures::TestMod(12, 64)}};
  for (int i = 0; i < 3; ++i) files.push_back({"ZERO" + std::to_string(i) + ".BIN", std::vector<uint8_t>(24u << 20)});
  std::vector<uint8_t> zip = modgen::Pack("zip", files);
  ASSERT_FALSE(zip.empty());
  Put("HANG.ZIP", zip);
  Put("AFTER.MOD", fixtures::TestMod(14, 64));
  io.keys = {{3, 0x011B}};
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(dmp::RunPlayer(" HANG.ZIP AFTER.MOD -T50", io), 0);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_FALSE(io.frames.empty());
  EXPECT_EQ(Text(io.frames[0], 9, 2, 19), "HANG.ZIP > SONG.MOD");
  EXPECT_LT(took, 1.0);
  EXPECT_LE(io.frames.size(), 5u);
}

// Keys are read while a compressed archive is unpacked: Esc typed before
// anything plays ends the list before the module behind the zeros is
// reached.
TEST_F(Device, EscActsWhileUnpacking) {
  std::vector<modgen::NamedFile> files;
  for (int i = 0; i < 2; ++i) files.push_back({"ZERO" + std::to_string(i) + ".BIN", std::vector<uint8_t>(8u << 20)});
  files.push_back({"SONG.MOD", fixtures::TestMod(12, 64)});
  Put("SLOW.TGZ", modgen::Pack("tar.gz", files));
  Put("AFTER.MOD", fixtures::TestMod(14, 64));
  io.keys = {{0, 0x011B}};
  ASSERT_EQ(dmp::RunPlayer(" SLOW.TGZ AFTER.MOD -T50", io), 0);
  EXPECT_FALSE(AnyFrameHas("SONG.MOD"));
  EXPECT_FALSE(AnyFrameHas("AFTER.MOD"));
  // Without the key the module is found and plays.
  ScreenIo later;
  later.cwd = tree.path();
  later.keys = {{3, 0x011B}};
  ASSERT_EQ(dmp::RunPlayer(" SLOW.TGZ -T50", later), 0);
  ASSERT_FALSE(later.frames.empty());
  EXPECT_EQ(Text(later.frames.back(), 9, 2, 19), "SLOW.TGZ > SONG.MOD");
}

// Going back over an entry that could not be played says nothing new.
TEST_F(Device, GoingBackRepeatsNoLines) {
  Put("A.MOD", fixtures::TestMod(12, 64));
  io.keys = {{3, 0x1970}, {6, 0x1970}, {9, 0x011B}};  // p, p, Esc
  ASSERT_EQ(dmp::RunPlayer(" GONE.MOD A.MOD -T50", io), 0);
  ASSERT_FALSE(io.frames.empty());
  const Page& last = io.frames.back();
  std::string area = Text(last, 2, 20, 76) + "|" + Text(last, 2, 21, 76) + "|" + Text(last, 2, 22, 76);
  size_t first = area.find("Skipping GONE.MOD: not found");
  ASSERT_NE(first, std::string::npos) << area;
  EXPECT_EQ(area.find("Skipping GONE.MOD", first + 1), std::string::npos) << area;
  EXPECT_EQ(Text(last, 9, 2, 5), "A.MOD");
}

TEST_F(Device, NothingPlayableLeavesItsLinesOnTheScreen) {
  Put("NOISE.MOD", std::vector<uint8_t>(3000, 0x11));
  io.keys = {{1000, 0x011B}};
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(dmp::RunPlayer(" NOISE.MOD GONE.MOD", io), 1);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_FALSE(io.frames.empty());
  const Page& last = io.frames.back();
  std::string area = Text(last, 2, 20, 76) + Text(last, 2, 21, 76) + Text(last, 2, 22, 76);
  EXPECT_NE(area.find("Skipping NOISE.MOD: not a module"), std::string::npos) << area;
  EXPECT_NE(area.find("Skipping GONE.MOD: not found"), std::string::npos) << area;
  EXPECT_GE(took, 2.9) << "the lines stay a few seconds";
  EXPECT_TRUE(io.lines.empty());
  // Nothing was heard, so the header tells of no entry, format or place.
  std::string header = Text(last, 0, 0, 80);
  for (int row = 2; row <= 5; ++row) header += Text(last, 0, row, 80);
  for (const char* none : {"entry", "Format", "channels", "Order", "Row"})
    EXPECT_EQ(header.find(none), std::string::npos) << none << " in " << header;
}

TEST_F(Device, SubsongKeysAndTheirRows) {
  Put("TWO.MOD", fixtures::TwoSongMod());
  io.keys = {{3, 0x1B5D},    // ]
             {8, 0x011B}};   // Esc
  ASSERT_EQ(dmp::RunPlayer(" TWO.MOD -T50", io), 0);
  ASSERT_GE(io.frames.size(), 8u);
  EXPECT_NE(Text(io.frames[1], 9, 4, 69).find("subsong 1/2"), std::string::npos) << Text(io.frames[1], 9, 4, 69);
  EXPECT_NE(Text(io.frames.back(), 9, 4, 69).find("subsong 2/2"), std::string::npos);
  // One list row per subsong, the playing one highlighted.
  EXPECT_NE(Text(io.frames.back(), 1, 15, 78).find("TWO.MOD  1/2"), std::string::npos);
  EXPECT_NE(Text(io.frames.back(), 1, 16, 78).find("TWO.MOD  2/2"), std::string::npos);
  EXPECT_EQ(io.frames.back()[16 * 80 + 10] >> 8, 0x30);
  EXPECT_NE(Text(io.frames.back(), 0, 0, 80).find("entry 1 of 1"), std::string::npos);
}

TEST_F(Device, PatternAndInstrumentViews) {
  Put("A.MOD", fixtures::TestMod(12, 64));
  io.keys = {{2, 0x1474},    // t
             {6, 0x1769},    // i
             {10, 0x011B}};  // Esc
  ASSERT_EQ(dmp::RunPlayer(" A.MOD -T50", io), 0);
  ASSERT_GE(io.frames.size(), 10u);
  // The first row, numbered 0 as trackers do: the sine's note on channel
  // 1, the pluck's a fifth above on channel 2, each with its sample number.
  bool seen_row_zero = false;
  for (size_t f = 3; f < 6; ++f)
    for (int r = 8; r <= 12; ++r) {
      std::string line = Text(io.frames[f], 0, r, 80);
      if (line.compare(1, 3, "  0") != 0) continue;
      seen_row_zero = true;
      EXPECT_NE(line.find("C-5 01"), std::string::npos) << line;
      EXPECT_NE(line.find("G-5 02"), std::string::npos) << line;
    }
  EXPECT_TRUE(seen_row_zero) << Text(io.frames[3], 0, 8, 80) << "\n" << Text(io.frames[3], 0, 10, 80);
  EXPECT_NE(Text(io.frames[4], 0, 7, 80).find("Channel 1"), std::string::npos);
  std::string names = Text(io.frames[8], 0, 7, 80) + Text(io.frames[8], 0, 8, 80) + Text(io.frames[8], 0, 9, 80);
  EXPECT_NE(names.find("31 samples"), std::string::npos) << names;
  EXPECT_NE(names.find("S01  sine"), std::string::npos) << names;
  EXPECT_NE(names.find("S02  pluck"), std::string::npos) << names;
}

// Eight channels all show at once, so Left and Right keep moving through
// the list.
TEST_F(Device, LeftAndRightMoveThroughTheListWhenEveryChannelShows) {
  modgen::Song wide = fixtures::TestSong(12, 64);
  wide.channels = 8;
  for (modgen::Pattern& p : wide.patterns) {
    modgen::Pattern grown;
    grown.channels = 8;
    grown.cells.assign(static_cast<size_t>(modgen::kRows * 8), modgen::Cell{});
    for (int r = 0; r < modgen::kRows; ++r)
      for (int c = 0; c < 4; ++c) grown.at(r, c) = p.at(r, c);
    p = grown;
  }
  Put("WIDE.MOD", modgen::WriteMod(wide));
  Put("B.MOD", fixtures::TestMod(14, 64));
  Put("C.MOD", fixtures::TestMod(16, 64));
  io.keys = {{2, 0x1474},    // t
             {4, 0x4D00},    // Right: B.MOD
             {7, 0x4D00},    // Right: C.MOD
             {10, 0x011B}};  // Esc
  ASSERT_EQ(dmp::RunPlayer(" WIDE.MOD B.MOD C.MOD -T50", io), 0);
  ASSERT_GE(io.frames.size(), 10u);
  EXPECT_EQ(Text(io.frames[3], 9, 2, 8), "WIDE.MOD");
  EXPECT_EQ(Text(io.frames[3], 5, 7, 3), "Ch1");
  EXPECT_EQ(Text(io.frames[3], 5 + 7 * 7, 7, 3), "Ch8");
  EXPECT_EQ(Text(io.frames[5], 9, 2, 5), "B.MOD");
  EXPECT_EQ(Text(io.frames.back(), 9, 2, 5), "C.MOD");
}

// Through SDL's disk driver, which writes what the device plays as it
// plays it: the volume keys pressed with two seconds buffered are heard
// within 50 ms, not after the buffer.
TEST_F(Device, TheVolumeKeyIsHeardAtOnceWithALongBuffer) {
  class TimedIo : public ScreenIo {
   public:
    std::string raw;
    long heard_at_key = -1;
    bool PollKey(uint16_t& key) override {
      if (!ScreenIo::PollKey(key)) return false;
      struct stat st;
      if (heard_at_key < 0 && key == 0x0C2D && stat(raw.c_str(), &st) == 0) heard_at_key = st.st_size;
      return true;
    }
  } timed;
  timed.cwd = tree.path();
  timed.raw = tree.path() + "/heard.raw";
  Put("A.MOD", fixtures::TestMod(12, 64));
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", timed.raw.c_str(), 1);
  for (int i = 0; i < 10; ++i) timed.keys.push_back({30, 0x0C2D});  // '-' down to 0 %
  timed.keys.push_back({60, 0x011B});
  int rc = dmp::RunPlayer(" A.MOD -T2000 -S44100", timed);
  unsetenv("SDL_DISKAUDIOFILE");
  ASSERT_EQ(rc, 0);
  ASSERT_GE(timed.heard_at_key, 0) << "no disk driver output";
  std::ifstream in(timed.raw, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  long last_sound = -1;
  for (size_t i = 0; i + 1 < b.size(); i += 2)
    if (b[i] != 0 || b[i + 1] != 0) last_sound = static_cast<long>(i);
  ASSERT_GT(last_sound, 0);
  EXPECT_GT(static_cast<long>(b.size()), last_sound + 44100 / 10 * 4) << "played on after the keys";
  EXPECT_LE(last_sound - timed.heard_at_key, 44100 / 20 * 4) << "heard later than 50 ms after the keys";
}

// The device takes its sound through Fill: a gain change acts on what is
// already buffered, so it is heard with the next callback, however long
// the buffer.
TEST(DeviceGain, ActsOnTheBufferedSound) {
  dmp::DeviceSink sink;
  std::string why;
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  bool open = sink.Open(44100, false, 2000, why);
  unsetenv("SDL_AUDIODRIVER");
  ASSERT_TRUE(open) << why;
  sink.Pause(true);
  std::vector<uint8_t> loud(sink.Capacity());
  for (size_t i = 0; i + 1 < loud.size(); i += 2) loud[i] = 0x00, loud[i + 1] = 0x40;  // 16384
  ASSERT_EQ(sink.Write(loud.data(), loud.size()), loud.size());
  std::vector<uint8_t> out(44100 * 4 / 100);  // 10 ms
  sink.Fill(out.data(), static_cast<int>(out.size()));
  EXPECT_EQ(static_cast<int16_t>(out[0] | out[1] << 8), 16384);
  sink.SetGain(50);
  sink.Fill(out.data(), static_cast<int>(out.size()));
  EXPECT_EQ(static_cast<int16_t>(out[0] | out[1] << 8), 8192);
  EXPECT_EQ(static_cast<int16_t>(out[out.size() - 2] | out[out.size() - 1] << 8), 8192);
  sink.SetGain(300);
  sink.Fill(out.data(), static_cast<int>(out.size()));
  EXPECT_EQ(static_cast<int16_t>(out[0] | out[1] << 8), 32767);  // held at full scale
  sink.Close();
}

}  // namespace

namespace {

constexpr uint16_t kKeyDown = 0x5000;

// Keys after so many frames: `key` once, then `then` one a frame `count`
// times, then Esc.
std::vector<std::pair<size_t, uint16_t>> Script(std::initializer_list<uint16_t> first, uint16_t then, int count) {
  std::vector<std::pair<size_t, uint16_t>> keys;
  size_t at = 2;
  for (uint16_t k : first) keys.push_back({at++, k});
  for (int i = 0; i < count; ++i) keys.push_back({at++, then});
  keys.push_back({at + 2, 0x011B});
  return keys;
}

// A module of `channels` channels, every one starting a note on every
// fourth row, each channel a semitone above the one before; at speed 1, so
// that the pattern is well under way within a few frames.
modgen::Song Busy(int channels) {
  modgen::Song s;
  s.channels = channels;
  s.samples.push_back(modgen::Tone("sine", modgen::Wave::kSine, 32, 8, 4));
  modgen::Pattern& p = s.AddPattern();
  for (int r = 0; r < modgen::kRows; r += 4)
    for (int ch = 0; ch < channels; ++ch) p.at(r, ch) = {12 + ch % 12, 1, 0, 0};
  p.at(0, 0).effect = 0xF;
  p.at(0, 0).param = 1;
  s.orders = {0, 0};
  return s;
}

// The first frame of the pattern on the whole screen (no rule above the
// list) with rows above the playing one up to the top of the view.
const Page* UnderWay(const std::vector<Page>& frames) {
  for (const Page& f : frames)
    if (std::isdigit(static_cast<unsigned char>(Text(f, 3, 8, 1)[0])) &&
        (Text(f, 5, 7, 1) == "1" || Text(f, 5, 7, 3) == "Ch1" || Text(f, 5, 7, 9) == "Channel 1") && (f[13 * 80 + 1] & 0xFF) != 0xC4)
      return &f;
  return nullptr;
}

using DeviceViews = Device;

TEST_F(DeviceViews, TheWholeScreenPatternShowsEightChannelsAndMoreThanTwelveRows) {
  Put("EIGHT.MOD", modgen::WriteMod(Busy(8)));
  io.keys = Script({0x1474, 0x2C7A}, 0, 0);  // t z
  io.keys.back().first = 40;
  io.keys.insert(io.keys.end() - 1, {36, 0x2C7A});  // z again
  ASSERT_EQ(dmp::RunPlayer(" EIGHT.MOD -T50", io), 0);
  ASSERT_TRUE(UnderWay(io.frames));
  const Page& f = *UnderWay(io.frames);
  for (int ch = 0; ch < 8; ++ch) EXPECT_EQ(Text(f, 5 + ch * 7, 7, 3), "Ch" + std::to_string(ch + 1)) << ch;
  // Every row below the heading down to the frame: its number from 0, and
  // on the rows with notes every channel's note and sample.
  int rows = 0, with_notes = 0;
  for (int r = 8; r < 23; ++r) {
    std::string line = Text(f, 0, r, 80);
    int number = std::atoi(line.substr(1, 3).c_str());
    if (line.substr(1, 3) == "   ") continue;
    ++rows;
    if (number % 4 != 0) continue;
    ++with_notes;
    for (int ch = 0; ch < 8; ++ch) {
      std::string note = Text(f, 5 + ch * 7, r, 6);
      EXPECT_EQ(note.substr(3), " 01") << line;
      EXPECT_EQ(note[0], "CCDDEFFGGAAB"[ch % 12]) << line;
    }
  }
  EXPECT_GE(rows, 12);
  EXPECT_GE(with_notes, 3);
  // The list and the messages give way to the view, and come back.
  EXPECT_EQ(Text(f, 1, 14, 78).find("EIGHT.MOD"), std::string::npos);
  EXPECT_NE(Text(io.frames.back(), 1, 14, 78).find("EIGHT.MOD"), std::string::npos);
  EXPECT_EQ(io.frames.back()[13 * 80 + 1] & 0xFF, 0xC4);
}

TEST_F(DeviceViews, ThirtyTwoChannelsShowAsAMarkEach) {
  Put("WIDE.MOD", modgen::WriteMod(Busy(32)));
  io.keys = Script({0x1474, 0x2C7A}, 0, 0);
  io.keys.back().first = 40;
  ASSERT_EQ(dmp::RunPlayer(" WIDE.MOD -T50", io), 0);
  ASSERT_TRUE(UnderWay(io.frames));
  const Page& f = *UnderWay(io.frames);
  for (int ch = 0; ch < 32; ++ch) EXPECT_EQ(Text(f, 5 + ch * 2, 7, 1)[0], '0' + (ch + 1) % 10) << ch;
  int with_notes = 0;
  for (int r = 8; r < 23; ++r) {
    std::string line = Text(f, 0, r, 80);
    if (line.substr(1, 3) == "   " || std::atoi(line.substr(1, 3).c_str()) % 4 != 0) continue;
    ++with_notes;
    for (int ch = 0; ch < 32; ++ch) EXPECT_EQ(line[static_cast<size_t>(5 + ch * 2)], "CCDDEFFGGAAB"[ch % 12]) << line;
  }
  EXPECT_GE(with_notes, 3);
}

TEST_F(DeviceViews, EveryOneOfFortySamplesIsReachable) {
  modgen::Song s = Busy(4);
  s.samples.clear();
  for (int i = 1; i <= 40; ++i)
    s.samples.push_back(modgen::Tone("Sample number " + std::to_string(i), modgen::Wave::kSine, 32, 8, 4));
  Put("FORTY.S3M", modgen::WriteS3m(s));
  io.keys = Script({0x1769, 0x2C7A}, kKeyDown, 40);  // i z, Down 40 times
  ASSERT_EQ(dmp::RunPlayer(" FORTY.S3M -T50", io), 0);
  std::vector<bool> seen(41);
  for (const Page& f : io.frames)
    for (int r = 8; r < 23; ++r) {
      std::string line = Text(f, 2, r, 76);
      int n = std::atoi(line.c_str() + 1);
      if (line[0] == 'S' && n >= 1 && n <= 40 && line.find("Sample number " + std::to_string(n)) == 5) seen[static_cast<size_t>(n)] = true;
    }
  for (int n = 1; n <= 40; ++n) EXPECT_TRUE(seen[static_cast<size_t>(n)]) << n;
  // Scrolled to the end, the last one is on the last line, not past it.
  EXPECT_EQ(Text(io.frames.back(), 2, 22, 3), "S40");
}

TEST_F(DeviceViews, EveryLineOfASixtyLineMessageIsReachable) {
  modgen::Song s = Busy(4);
  for (int i = 1; i <= 60; ++i) s.message += "Line " + std::to_string(i) + " of the message\n";
  Put("SIXTY.IT", modgen::WriteIt(s));
  io.keys = Script({0x326D, 0x2C7A}, kKeyDown, 60);  // m z, Down 60 times
  ASSERT_EQ(dmp::RunPlayer(" SIXTY.IT -T50", io), 0);
  std::vector<bool> seen(61);
  for (const Page& f : io.frames)
    for (int r = 7; r < 23; ++r) {
      std::string line = Text(f, 2, r, 76);
      int n = std::atoi(line.c_str() + 5);
      if (line.compare(0, 5, "Line ") == 0 && n >= 1 && n <= 60 &&
          line.find(" of the message") == 5 + std::to_string(n).size())
        seen[static_cast<size_t>(n)] = true;
    }
  for (int n = 1; n <= 60; ++n) EXPECT_TRUE(seen[static_cast<size_t>(n)]) << n;
  EXPECT_EQ(Text(io.frames.back(), 2, 22, 22), "Line 60 of the message");
}

// libopenmpt stands a module's sample names in for a message it lacks;
// the view shows no such thing as the song's message.
TEST_F(DeviceViews, AModuleWithoutAMessageShowsNone) {
  modgen::Song s = Busy(4);
  s.samples[0].name = "Greetings to all";
  Put("PLAIN.MOD", modgen::WriteMod(s));
  io.keys = Script({0x326D}, 0, 0);
  ASSERT_EQ(dmp::RunPlayer(" PLAIN.MOD -T50", io), 0);
  ASSERT_GE(io.frames.size(), 4u);
  const Page& f = io.frames[3];
  EXPECT_EQ(Text(f, 2, 7, 15), "No song message");
  for (int r = 7; r < 13; ++r) EXPECT_EQ(Text(f, 0, r, 80).find("Greetings"), std::string::npos) << r;
}

// The spectrum of what the device plays: a higher tone lights a band
// further right, on both sides.
TEST_F(DeviceViews, TheSpectrumsPeakMovesUpWithAHigherTone) {
  auto peak_column = [](const Page& f, int from, int to) {
    int best = -1, best_height = 0;
    for (int col = from; col <= to; ++col) {
      int height = 0;
      for (int r = 8; r <= 12; ++r) {
        uint8_t g = f[static_cast<size_t>(r * 80 + col)] & 0xFF;
        height += g == 0xDB ? 2 : g == 0xDC ? 1 : 0;
      }
      if (height > best_height) best = col, best_height = height;
    }
    return best;
  };
  std::vector<int> left, right;
  for (int note : {0, 24}) {
    modgen::Song s;
    s.samples.push_back(modgen::Tone("sine", modgen::Wave::kSine, 32, 8, 4));
    modgen::Pattern& p = s.AddPattern();
    p.at(0, 0) = {note, 1, 0, 0};
    p.at(0, 1) = {note, 1, 0, 0};
    s.orders = {0};
    Put("TONE.MOD", modgen::WriteMod(s));
    io = ScreenIo{};
    io.cwd = tree.path();
    io.keys = {{2, 0x1E61}, {30, 0x011B}};  // a, and Esc a while after
    ASSERT_EQ(dmp::RunPlayer(" TONE.MOD -T50", io), 0);
    ASSERT_GE(io.frames.size(), 30u);
    left.push_back(peak_column(io.frames[29], 2, 39));
    right.push_back(peak_column(io.frames[29], 41, 78));
  }
  EXPECT_GE(left[0], 2);
  EXPECT_GT(left[1], left[0]);
  EXPECT_GE(right[0], 41);
  EXPECT_GT(right[1], right[0]);
}

// A line per channel, Up and Down selecting one and the lines following
// it: every one of 32 reachable, with what it plays and how loud it is.
TEST_F(DeviceViews, ChannelsOneALineEveryOneReachable) {
  Put("WIDE.MOD", modgen::WriteMod(Busy(32)));
  io.keys = Script({0x2E63, 0x2C7A}, kKeyDown, 31);  // c z, Down 31 times
  ASSERT_EQ(dmp::RunPlayer(" WIDE.MOD -T50", io), 0);
  std::vector<bool> seen(33), selected(33), loud(33);
  for (const Page& f : io.frames) {
    if (Text(f, 2, 7, 16) != " Ch Note Sample ") continue;
    for (int r = 8; r < 23; ++r) {
      int ch = std::atoi(Text(f, 2, r, 3).c_str());
      if (ch < 1 || ch > 32) continue;
      seen[static_cast<size_t>(ch)] = true;
      EXPECT_EQ(Text(f, 6, r, 1)[0], "CCDDEFFGGAAB"[(ch - 1) % 12]) << Text(f, 0, r, 80);
      EXPECT_EQ(Text(f, 10, r, 5), "sine ") << Text(f, 0, r, 80);
      if ((f[static_cast<size_t>(r * 80 + 1)] & 0xFF) == 0x10) selected[static_cast<size_t>(ch)] = true;
      for (int col = 43; col < 78; ++col)
        if ((f[static_cast<size_t>(r * 80 + col)] & 0xFF) == 0xDB) loud[static_cast<size_t>(ch)] = true;
    }
  }
  for (int ch = 1; ch <= 32; ++ch) {
    EXPECT_TRUE(seen[static_cast<size_t>(ch)]) << ch;
    EXPECT_TRUE(selected[static_cast<size_t>(ch)]) << ch;
    EXPECT_TRUE(loud[static_cast<size_t>(ch)]) << ch;
  }
  // The last one selected is on the last line, marked and highlighted.
  const Page& last = io.frames.back();
  EXPECT_EQ(Text(last, 1, 22, 4), "\x10 32");
  EXPECT_EQ(last[22 * 80 + 3] >> 8, 0x30);
}

// Each effect in the colour of its kind, as libopenmpt tells the kinds.
TEST_F(DeviceViews, EffectsAreColouredByKind) {
  modgen::Song s = Busy(4);
  for (int r = 1; r < modgen::kRows; r += 4) {
    s.patterns[0].at(r, 0) = {modgen::kNoNote, 0, 0x1, 0x01};  // pitch
    s.patterns[0].at(r, 1) = {modgen::kNoNote, 0, 0xA, 0x01};  // volume
    s.patterns[0].at(r, 2) = {modgen::kNoNote, 0, 0x8, 0x80};  // panning
    s.patterns[0].at(r, 3) = {modgen::kNoNote, 0, 0xF, 0x01};  // timing
  }
  Put("FX.MOD", modgen::WriteMod(s));
  io.keys = Script({0x1474, 0x2C7A}, 0, 0);
  io.keys.back().first = 40;
  ASSERT_EQ(dmp::RunPlayer(" FX.MOD -T50", io), 0);
  ASSERT_TRUE(UnderWay(io.frames));
  const Page& f = *UnderWay(io.frames);
  const uint8_t colours[] = {0x1A, 0x1B, 0x1D, 0x1E};
  int checked = 0;
  for (int r = 8; r < 23; ++r) {
    std::string line = Text(f, 0, r, 80);
    bool playing = (f[static_cast<size_t>(r * 80 + 4)] & 0xFF) == 0x10;
    if (playing || line.substr(1, 3) == "   " || std::atoi(line.substr(1, 3).c_str()) % 4 != 1) continue;
    ++checked;
    for (int ch = 0; ch < 4; ++ch) {
      size_t effect = static_cast<size_t>(r * 80 + 5 + ch * 15 + 11);
      EXPECT_NE(f[effect] & 0xFF, '.') << line;
      EXPECT_EQ(f[effect] >> 8, colours[ch]) << "channel " << ch + 1 << ": " << line;
    }
  }
  EXPECT_GE(checked, 2);
}

// The sample that sounds is highlighted; one that does not is not.
TEST_F(DeviceViews, TheSampleSoundingIsHighlighted) {
  modgen::Song s = Busy(4);
  s.samples.push_back(modgen::Tone("unused", modgen::Wave::kSine, 32, 8, 4));
  s.samples.push_back(modgen::Tone("heard", modgen::Wave::kSine, 32, 8, 4));
  for (int r = 0; r < modgen::kRows; r += 4)
    for (int ch = 0; ch < 4; ++ch) s.patterns[0].at(r, ch).sample = 3;
  Put("THREE.MOD", modgen::WriteMod(s));
  io.keys = Script({0x1769}, 0, 0);
  io.keys.back().first = 20;
  ASSERT_EQ(dmp::RunPlayer(" THREE.MOD -T50", io), 0);
  const Page& f = io.frames[18];
  ASSERT_EQ(Text(f, 2, 10, 10), "S03  heard");
  EXPECT_EQ(f[10 * 80 + 8] >> 8, 0x30);
  EXPECT_EQ(Text(f, 2, 9, 11), "S02  unused");
  EXPECT_EQ(f[9 * 80 + 8] >> 8, 0x1F);
}

// The files shown one after the other, each once per stretch.
std::vector<std::string> FilesShown(const std::vector<Page>& frames) {
  std::vector<std::string> files;
  for (const Page& p : frames) {
    std::string f = Text(p, 9, 2, 69);
    f = f.substr(0, f.find_last_not_of(' ') + 1);
    if (f.rfind("Reading", 0) == 0 || f.empty()) continue;
    if (files.empty() || files.back() != f) files.push_back(f);
  }
  return files;
}

// Where next and previous lead, by the keys: within an archive, and back
// into a module of several subsongs.
TEST_F(Device, NextAndPreviousInTheQueue) {
  struct Case {
    const char* name;
    const char* tail;
    std::vector<std::pair<size_t, uint16_t>> keys;
    std::vector<std::string> shown;
    const char* last_format;  // what the header's format line holds at the end
  };
  Put("PACK.ZIP", modgen::Pack("zip", {{"A.MOD", fixtures::TestMod(12, 64)},
                                       {"B.MOD", fixtures::TestMod(14, 64)},
                                       {"C.MOD", fixtures::TestMod(16, 64)}}));
  Put("TWO.MOD", fixtures::TwoSongMod());
  Put("A.MOD", fixtures::TestMod(12, 64));
  const Case cases[] = {
      {"n n p in an archive plays the second", " PACK.ZIP -T50",
       {{4, 0x316E}, {8, 0x316E}, {12, 0x1970}, {18, 0x011B}},
       {"PACK.ZIP > A.MOD", "PACK.ZIP > B.MOD", "PACK.ZIP > C.MOD", "PACK.ZIP > B.MOD"}, nullptr},
      {"back from the next module lands on the last subsong", " TWO.MOD A.MOD -T50",
       {{4, 0x316E}, {8, 0x316E}, {12, 0x1970}, {18, 0x011B}},
       {"TWO.MOD", "A.MOD", "TWO.MOD"}, "subsong 2/2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    io.frames.clear();
    io.Rewind(c.keys);
    ASSERT_EQ(dmp::RunPlayer(c.tail, io), 0);
    EXPECT_EQ(FilesShown(io.frames), c.shown);
    if (c.last_format) {
      ASSERT_FALSE(io.frames.empty());
      EXPECT_NE(Text(io.frames.back(), 9, 4, 69).find(c.last_format), std::string::npos)
          << Text(io.frames.back(), 9, 4, 69);
    }
  }
}

// The message area shows the newest three lines, and a long name is cut
// from its start so that the reason stays in view.
TEST_F(Device, TheMessageAreaKeepsTheNewestLinesAndTheirReasons) {
  std::string tail;
  for (int i = 1; i <= 5; ++i) tail += " GONE" + std::to_string(i) + ".MOD";
  std::string long_name = "C:\\" + std::string(120, 'D') + "\\X.MOD";
  Put("A.MOD", fixtures::TestMod(12, 64));
  io.keys = {{6, 0x011B}};
  ASSERT_EQ(dmp::RunPlayer(tail + " " + long_name + " A.MOD -T50", io), 0);
  ASSERT_FALSE(io.frames.empty());
  const Page& last = io.frames.back();
  EXPECT_EQ(Text(last, 2, 20, 29), "Skipping GONE4.MOD: not found");
  EXPECT_EQ(Text(last, 2, 21, 29), "Skipping GONE5.MOD: not found");
  std::string cut = Text(last, 2, 22, 76);
  EXPECT_EQ(cut.rfind("Skipping ...", 0), 0u) << cut;
  EXPECT_NE(cut.find("DDD\\X.MOD: not found"), std::string::npos) << cut;
}

}  // namespace
