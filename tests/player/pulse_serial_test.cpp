// SPDX-License-Identifier: GPL-2.0-or-later
// The player on a real sound server with every core busy: run alone, as
// it would disturb whatever ran beside it.
#include <gtest/gtest.h>

#include "pulse.h"

namespace {

using namespace pulse;

// Twenty seconds with every core busy: the sound never breaks off.
TEST_F(Pulse, NoUnderrunWithEveryCoreBusy) {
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

}  // namespace
