// SPDX-License-Identifier: GPL-2.0-or-later
// The player on a real sound server: Debian's PulseAudio daemon with a
// null sink, on a socket in the test's scratch directory, played to by the
// player's own client and through SDL's pulseaudio driver, and heard by
// recording the sink's monitor.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "pulse.h"
#include "outside/player/decoder.h"
#include "outside/player/device.h"
#include "outside/player/settings.h"
#include "tests/support/headless.h"

namespace {

using namespace pulse;

// The module as it sounds without a device, loop off: up to `frames`
// stereo frames from its start, none when it does not load.
std::vector<int16_t> RenderedAlone(const std::vector<uint8_t>& bytes, size_t frames) {
  dmp::Decoder d;
  dmp::Settings settings;
  settings.rate = kRate;
  settings.no_loop = true;
  std::string why;
  std::vector<int16_t> rendered;
  if (!d.Load(bytes, settings, 0, why)) {
    ADD_FAILURE() << why;
    return rendered;
  }
  std::vector<int16_t> block(2 * 4096);
  while (rendered.size() / 2 < frames) {
    int n = d.Render(block.data(), static_cast<int>(std::min<size_t>(4096, frames - rendered.size() / 2)));
    if (n <= 0) break;
    rendered.insert(rendered.end(), block.begin(), block.begin() + 2 * n);
  }
  return rendered;
}

// The first note is heard from its first frame: the recording's start is
// the module's own, as rendered without a device; so too where the sink
// mixes seldom and the first sound makes it mix again.
TEST_P(Pulse, TheFirstNoteIsNotCut) {
  std::vector<uint8_t> bytes = fixtures::TestMod(12, 64);
  Put("A.MOD", bytes);
  std::vector<int16_t> rendered = RenderedAlone(bytes, kRate / 10);
  ASSERT_FALSE(rendered.empty());
  size_t own = 0;
  while (own < rendered.size() / 2 && std::abs(rendered[2 * own]) <= 200) ++own;
  for (int recorder_ms : {5, 40}) {
    SCOPED_TRACE("recorder asking " + std::to_string(recorder_ms) + " ms");
    Recorder rec(server->address(), tree.path(), recorder_ms);
    ASSERT_TRUE(rec.Flowing()) << "nothing recorded from the null sink";
    TimedIo io;
    io.keys = {{600, 0x011B}};
    io.played_from = NowMs();
    ASSERT_EQ(Run(io, " A.MOD -X -L"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    rec.Finish();
    std::vector<int16_t> left = rec.Left();
    // Before the player started, the sink played nothing.
    size_t onset = SoundFrom(left, rec.EarliestFrameAt(io.played_from));
    ASSERT_LT(onset + 2000, left.size());
    double diff = 0, level = 0;
    for (size_t i = 0; i < 2000; ++i) {
      diff += std::abs(left[onset + i] - rendered[2 * (own + i)]);
      level += std::abs(rendered[2 * (own + i)]);
    }
    EXPECT_LT(diff, level * 0.05) << "the recording begins as the module does";
  }
}

// The server killed while a module plays: one line says so, nothing plays
// on into the void, q still ends the player at once; and with the server
// back the player takes up the next entry.
TEST_P(Pulse, AServerThatDiesIsSaidAndPickedUpAgain) {
  Put("TONE.MOD", ToneMod());
  Put("NEXT.MOD", fixtures::TestMod(12, 64));
  for (bool back : {false, true}) {
    SCOPED_TRACE(back ? "the server comes back" : "the server stays away");
    std::string why;
    if (back) {
      ASSERT_TRUE(server->Start(why)) << why;  // the first run killed it
    }
    TimedIo io;
    io.keys = {{back ? 5000.0 : 3000.0, 0x1071}};  // q
    double returned = 0;
    std::thread player([&] {
      Run(io, " TONE.MOD NEXT.MOD -X -L -T500");
      returned = NowMs();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    server->Kill();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    std::vector<std::string> lines = io.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("Sound device lost", 0) == 0; }),
              1)
        << ::testing::PrintToString(lines);
    if (back) {
      EXPECT_TRUE(server->Start(why)) << why;
    }
    player.join();
    ASSERT_GT(io.keys[0].taken_ms, 0);
    EXPECT_LT(returned - io.keys[0].taken_ms, 500) << "q ends it at once";
    lines = io.Lines();
    auto has = [&](const char* start) {
      return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    };
    EXPECT_EQ(has("Sound device back"), back) << ::testing::PrintToString(lines);
    EXPECT_EQ(has("Playing NEXT.MOD"), back) << ::testing::PrintToString(lines);
  }
}

// The player's own stream lost with its server: asking for the device again
// asks that server alone, and never waits for it; SDL, whose ALSA driver
// can hold the player for half a second where there is no card, stays shut.
TEST_P(Pulse, ALostServerIsAskedAgainWithoutWaiting) {
  if (GetParam() != Way::kDirect) GTEST_SKIP() << "the player's own stream only";
  dmp::DeviceSink sink;
  std::string why;
  ASSERT_TRUE(sink.Open(kRate, false, 250, why) && sink.Start(why)) << why;
  ASSERT_TRUE(sink.on_pulse());
  server->Kill();
  for (int i = 0; i < 300 && !sink.Lost(); ++i) {
    sink.Kick();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(sink.Lost());
  for (int i = 0; i < 5; ++i) {
    double asked = NowMs();
    EXPECT_FALSE(sink.Reopen(kRate, false, 250, why));
    EXPECT_LT(NowMs() - asked, 250) << "asking again waited";
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "SDL was opened while the server was away";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(server->Start(why)) << why;
  bool back = false;
  for (int i = 0; i < 100 && !back; ++i) {
    back = sink.Reopen(kRate, false, 250, why);
    if (!back) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(back) << why;
  EXPECT_TRUE(sink.on_pulse());
}

// The last entry left with two seconds kept ready: nothing more is heard
// after the key, not what the server still held of it.
TEST_P(Pulse, NothingIsHeardAfterTheLastEntryIsLeft) {
  Put("TONE.MOD", ToneMod());
  Recorder rec(server->address(), tree.path());
  ASSERT_TRUE(rec.Flowing()) << "nothing recorded from the null sink";
  TimedIo io;
  io.keys = {{1200, 0x316E}};  // n
  io.played_from = NowMs();
  ASSERT_EQ(Run(io, " TONE.MOD -X -L -T2000"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  rec.Finish();
  std::vector<int16_t> left = rec.Left();
  ASSERT_GT(io.keys[0].taken_ms, 0);
  size_t key_frame = static_cast<size_t>(std::max(0.0, rec.FrameAt(io.keys[0].taken_ms)));
  size_t start = SoundFrom(left, static_cast<size_t>(std::max(0.0, rec.FrameAt(io.played_from))));
  ASSERT_LT(start, key_frame) << "the tone plays before the key";
  size_t quiet = SilenceFrom(left, start);
  EXPECT_LT(rec.MsAt(quiet) - io.keys[0].taken_ms, 50) << "the tone went on after the key";
  size_t again = SoundFrom(left, quiet);
  EXPECT_GE(again, left.size()) << "sound again " << rec.MsAt(again) - io.keys[0].taken_ms << " ms after the key";
}

// Played to its end, a module is heard to its end: the player waits until
// the server has played out all it holds, however much that is.
TEST_P(Pulse, TheLastNoteIsHeardToItsEnd) {
  modgen::Song s;
  s.samples.push_back(modgen::Tone("sine", modgen::Wave::kSine, 32, 8, 4));
  modgen::Pattern& p = s.AddPattern();
  p.at(0, 0) = {24, 1, 0, 0};
  p.at(15, 1) = {modgen::kNoNote, 0, 0xD, 0};  // the song ends after row 15
  s.orders = {0};
  std::vector<uint8_t> bytes = modgen::WriteMod(s);
  Put("END.MOD", bytes);
  std::vector<int16_t> rendered = RenderedAlone(bytes, static_cast<size_t>(kRate) * 60);
  size_t own_start = 0, own_end = rendered.size() / 2;
  while (own_start < own_end && std::abs(rendered[2 * own_start]) <= 200) ++own_start;
  while (own_end > own_start && std::abs(rendered[2 * (own_end - 1)]) <= 200) --own_end;
  ASSERT_GT(own_end - own_start, static_cast<size_t>(kRate)) << "the module sounds for over a second";

  Recorder rec(server->address(), tree.path());
  ASSERT_TRUE(rec.Flowing()) << "nothing recorded from the null sink";
  TimedIo io;
  io.played_from = NowMs();
  ASSERT_EQ(Run(io, " END.MOD -X -L -T2000"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  rec.Finish();
  std::vector<int16_t> left = rec.Left();
  size_t start = SoundFrom(left, static_cast<size_t>(std::max(0.0, rec.FrameAt(io.played_from))));
  ASSERT_LT(start, left.size()) << "nothing was heard";
  size_t end = SilenceFrom(left, start);
  double heard_ms = static_cast<double>(end - start) * 1000 / kRate;
  double own_ms = static_cast<double>(own_end - own_start) * 1000 / kRate;
  EXPECT_NEAR(heard_ms, own_ms, 30) << "heard for " << heard_ms << " ms of " << own_ms;
}

INSTANTIATE_TEST_SUITE_P(Ways, Pulse, ::testing::Values(Way::kDirect, Way::kSdl), WayName);

}  // namespace
