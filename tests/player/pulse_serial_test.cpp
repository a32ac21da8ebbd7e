// SPDX-License-Identifier: GPL-2.0-or-later
// The player on a real sound server where time is what is measured: run
// alone, as it would disturb whatever ran beside it, or be disturbed by it.
#include <gtest/gtest.h>

#include "pulse.h"

namespace {

using namespace pulse;

// Each key is heard within 50 ms of being pressed, with two seconds kept
// ready: mute, volume (to nothing, from -A10), pause, and an order ahead.
TEST_P(Pulse, KeysAreHeardWithin50Ms) {
  Put("TONE.MOD", ToneMod());
  struct Case {
    const char* name;
    const char* tail;
    uint16_t key;
    bool to_silence;  // or to the higher note
  };
  const Case cases[] = {
      {"mute", " TONE.MOD -X -L -T2000", 0x0231, true},
      {"volume", " TONE.MOD -X -L -T2000 -A10", 0x0C2D, true},
      {"pause", " TONE.MOD -X -L -T2000", 0x3920, true},
      {"order", " TONE.MOD -X -L -T2000", 0x5100, false},
  };
  Recorder rec(server->address(), tree.path());
  ASSERT_TRUE(rec.Flowing()) << "nothing recorded from the null sink";
  std::vector<TimedIo> runs(std::size(cases));
  for (size_t k = 0; k < std::size(cases); ++k) {
    runs[k].keys = {{1500, cases[k].key}, {1900, 0x011B}};
    runs[k].played_from = NowMs();
    ASSERT_EQ(Run(runs[k], cases[k].tail), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  rec.Finish();
  std::vector<int16_t> left = rec.Left();
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    TimedIo& io = runs[k];
    SCOPED_TRACE(c.name);
    ASSERT_GT(io.keys[0].taken_ms, 0);
    size_t key_frame = static_cast<size_t>(std::max(0.0, rec.FrameAt(io.keys[0].taken_ms)));
    size_t start = SoundFrom(left, static_cast<size_t>(std::max(0.0, rec.FrameAt(io.played_from))));
    ASSERT_LT(start, key_frame) << "the tone plays before the key";
    ASSERT_GT(SilenceFrom(left, start), key_frame - kRate / 10) << "no silence before the key";
    size_t effect;
    if (c.to_silence) {
      effect = SilenceFrom(left, start);
    } else {
      // The fifth above: a period two thirds as long. Found where the
      // zero crossings come that much closer together.
      std::vector<size_t> ups;
      for (size_t i = start + 1; i < left.size(); ++i)
        if (left[i - 1] < 0 && left[i] >= 0) ups.push_back(i);
      ASSERT_GT(ups.size(), 20u);
      double low = static_cast<double>(ups[10] - ups[0]) / 10;
      effect = left.size();
      for (size_t k = 2; k < ups.size(); ++k)
        if (static_cast<double>(ups[k] - ups[k - 2]) / 2 < low * 0.8) {
          effect = ups[k - 2];
          break;
        }
    }
    double late_ms = rec.MsAt(effect) - io.keys[0].taken_ms;
    EXPECT_LT(late_ms, 50) << "heard " << late_ms << " ms after the key";
    EXPECT_GT(late_ms, -20) << "before the key?";
  }
}

// Twenty seconds with every core busy: the sound never breaks off.
TEST_P(Pulse, NoUnderrunWithEveryCoreBusy) {
  modgen::Song s;
  s.samples.push_back(modgen::Tone("sine", modgen::Wave::kSine, 32, 8, 4));
  s.AddPattern().at(0, 0) = {24, 1, 0, 0};
  s.orders = {0, 0, 0, 0};
  Put("LONG.MOD", modgen::WriteMod(s));
  Recorder rec(server->address(), tree.path());
  ASSERT_TRUE(rec.Flowing()) << "nothing recorded from the null sink";
  std::atomic<bool> busy{true};
  std::vector<std::thread> load;
  for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
    load.emplace_back([&] {
      volatile uint64_t x = 0;
      while (busy.load(std::memory_order_relaxed)) x = x + 1;
    });
  TimedIo io;
  io.keys = {{21000, 0x011B}};
  io.played_from = NowMs();
  int rc = Run(io, " LONG.MOD -X -L");
  busy = false;
  for (std::thread& t : load) t.join();
  ASSERT_EQ(rc, 0);
  rec.Finish();
  std::vector<int16_t> left = rec.Left();
  size_t onset = SoundFrom(left, static_cast<size_t>(std::max(0.0, rec.FrameAt(io.played_from))));
  size_t end = static_cast<size_t>(std::max(0.0, rec.FrameAt(io.keys[0].taken_ms)));
  ASSERT_LT(onset + 20u * kRate, end) << "twenty seconds recorded";
  // A 1 kHz sine is near zero for a few frames at a time; a break in the
  // stream is a run of them.
  size_t gap = SilenceFrom(left, onset, 40);
  EXPECT_GE(gap, onset + 20u * kRate) << "the sound broke off " << (gap - onset) * 1000.0 / kRate << " ms in";
}

INSTANTIATE_TEST_SUITE_P(Ways, Pulse, ::testing::Values(Way::kDirect, Way::kSdl), WayName);

}  // namespace
