// SPDX-License-Identifier: GPL-2.0-or-later
// What the keys that change the sound do to what is rendered, and where a
// subsong's play begins and ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "fixtures.h"
#include "outside/player/decoder.h"
#include "outside/player/settings.h"

namespace {

constexpr int kRate = 8000;

std::vector<int16_t> RenderAll(dmp::Decoder& d, size_t limit = kRate * 60) {
  std::vector<int16_t> all, buf(512 * 2);
  int n;
  while (all.size() / 2 < limit && (n = d.Render(buf.data(), 512)) > 0)
    all.insert(all.end(), buf.begin(), buf.begin() + 2 * n);
  return all;
}

std::vector<int16_t> RenderFrames(dmp::Decoder& d, size_t frames) {
  std::vector<int16_t> all, buf(512 * 2);
  while (all.size() / 2 < frames) {
    int n = d.Render(buf.data(), static_cast<int>(std::min<size_t>(512, frames - all.size() / 2)));
    if (n <= 0) break;
    all.insert(all.end(), buf.begin(), buf.begin() + 2 * n);
  }
  return all;
}

dmp::Decoder* Loaded(dmp::Decoder& d, const std::vector<uint8_t>& bytes, bool no_loop, int subsong = 0) {
  dmp::Settings settings;
  settings.rate = kRate;
  settings.no_loop = no_loop;
  std::string why;
  EXPECT_TRUE(d.Load(bytes, settings, subsong, why)) << why;
  return &d;
}

// Three subsongs of 32, 16 and 8 rows, each a different note, one after the
// other in the order list: the first two jump back to their own start, the
// last runs off the end of the list, where ProTracker goes on at order 0.
std::vector<uint8_t> ThreeSongMod() {
  modgen::Song s;
  s.samples.push_back(modgen::Tone("sine", modgen::Wave::kSine, 32, 8, 4));
  const int lens[3] = {32, 16, 8};
  for (int i = 0; i < 3; ++i) {
    modgen::Pattern& p = s.AddPattern();
    for (int r = 0; r < lens[i]; r += 4) p.at(r, 0) = {12 + i * 5, 1, 0, 0};
    p.at(lens[i] - 1, 3) = i < 2 ? modgen::Cell{modgen::kNoNote, 0, 0xB, i} : modgen::Cell{modgen::kNoNote, 0, 0xD, 0};
  }
  s.orders = {0, 1, 2};
  return modgen::WriteMod(s);
}

size_t LongestSilence(const std::vector<int16_t>& frames) {
  size_t longest = 0, run = 0;
  for (size_t i = 0; i + 1 < frames.size(); i += 2) {
    run = frames[i] == 0 && frames[i + 1] == 0 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// Looping, each subsong plays twice within its own orders and fades; the
// next follows at once: no stretch of digital silence, and the whole is
// the subsongs' own lengths.
TEST(Subsongs, EachLoopsWithinItsOwnOrdersAndEndsWithItsFade) {
  std::vector<uint8_t> bytes = ThreeSongMod();
  const double row = fixtures::RowFrames(kRate) / static_cast<double>(kRate);
  const int rows[3] = {32, 16, 8};
  std::vector<int16_t> whole;
  double expected = 0;
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    dmp::Decoder d;
    Loaded(d, bytes, false, k);
    ASSERT_EQ(d.info().subsongs, 3);
    EXPECT_EQ(d.info().first_order, k);
    EXPECT_EQ(d.info().last_order, k);
    EXPECT_NEAR(d.info().seconds, 2 * rows[k] * row, 0.02) << "the total shown";
    std::vector<int16_t> part = RenderAll(d);
    EXPECT_NEAR(part.size() / 2.0 / kRate, d.info().seconds, 0.02) << "what is heard";
    // The repeat is the subsong's own note: as many zero crossings in its
    // first row as in the pass's.
    auto crossings = [&](size_t from) {
      int n = 0;
      for (size_t i = from + 1; i < from + fixtures::RowFrames(kRate); ++i)
        n += (part[2 * (i - 1)] < 0) != (part[2 * i] < 0);
      return n;
    };
    size_t repeat = static_cast<size_t>(rows[k] * fixtures::RowFrames(kRate));
    EXPECT_NEAR(crossings(repeat), crossings(0), 2);
    whole.insert(whole.end(), part.begin(), part.end());
    expected += d.info().seconds;
  }
  EXPECT_NEAR(whole.size() / 2.0 / kRate, expected, 0.05);
  EXPECT_LT(LongestSilence(whole), static_cast<size_t>(kRate)) << "no second of silence";
}

// PgDn and PgUp, and seeking by rows, stay within the subsong's orders.
TEST(Subsongs, OrderKeysStayInTheSubsong) {
  std::vector<uint8_t> bytes = ThreeSongMod();
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    dmp::Decoder d;
    Loaded(d, bytes, true, k);
    RenderFrames(d, 100);
    d.SkipOrders(1);
    RenderFrames(d, 10);
    EXPECT_EQ(d.position().order, k);
    d.SkipOrders(-1);
    RenderFrames(d, 10);
    EXPECT_EQ(d.position().order, k);
    d.SeekRows(-3);
    RenderFrames(d, 10);
    EXPECT_EQ(d.position().order, k);
    EXPECT_EQ(d.position().row, 0);
  }
  // Rows run on into the next order of the same subsong.
  modgen::Song s = fixtures::TestSong(12, 64);
  s.AddPattern().at(0, 0) = {24, 1, 0, 0};
  s.orders = {0, 1};
  dmp::Decoder d;
  Loaded(d, modgen::WriteMod(s), true);
  d.SeekRows(66);
  RenderFrames(d, 10);
  EXPECT_EQ(d.position().order, 1);
  EXPECT_EQ(d.position().row, 2);
  d.SeekRows(-4);
  RenderFrames(d, 10);
  EXPECT_EQ(d.position().order, 0);
  EXPECT_EQ(d.position().row, 62);
}

// Sixteen channels, each its own note from row 0.
std::vector<uint8_t> SixteenChannels(int only = -1) {
  modgen::Song s;
  s.channels = 16;
  s.samples.push_back(modgen::Tone("sine", modgen::Wave::kSine, 32, 8, 4, 40));
  modgen::Pattern& p = s.AddPattern();
  for (int ch = 0; ch < 16; ++ch)
    if (only < 0 || ch == only) p.at(0, ch) = {12 + ch, 1, 0, 0};
  p.at(15, 0).effect = 0xD;  // a pattern break: 16 rows
  s.orders = {0};
  return modgen::WriteS3m(s);
}

TEST(SoundKeys, SoloLeavesOnlyThatChannelAndStarBringsAllBack) {
  dmp::Decoder alone, solo, all;
  Loaded(alone, SixteenChannels(11), true);
  Loaded(solo, SixteenChannels(), true);
  Loaded(all, SixteenChannels(), true);
  solo.Solo(11);
  for (int ch = 0; ch < 16; ++ch) EXPECT_EQ(solo.muted(ch), ch != 11) << ch;
  std::vector<int16_t> heard = RenderAll(solo), expected = RenderAll(alone);
  ASSERT_FALSE(expected.empty());
  // The song's 16 rows; the end rings out as libopenmpt mixes it.
  size_t song = 2u * 16 * static_cast<size_t>(fixtures::RowFrames(kRate));
  ASSERT_GE(heard.size(), song);
  ASSERT_GE(expected.size(), song);
  heard.resize(song);
  expected.resize(song);
  EXPECT_EQ(heard, expected) << "channel 12 alone";
  // Muting 1 and 2, then *: both back.
  dmp::Decoder d;
  Loaded(d, SixteenChannels(), true);
  d.SetMute(0, true);
  d.SetMute(1, true);
  d.UnmuteAll();
  for (int ch = 0; ch < 16; ++ch) EXPECT_FALSE(d.muted(ch)) << ch;
  std::vector<int16_t> back = RenderAll(d), normal = RenderAll(all);
  back.resize(song);
  normal.resize(song);
  EXPECT_EQ(back, normal);
  // A mute during a solo keeps what the solo made of the others.
  d.Solo(3);
  d.SetMute(3, true);
  for (int ch = 0; ch < 16; ++ch) EXPECT_TRUE(d.muted(ch)) << ch;
}

// Rows per second with tempo up, zero crossings per second with pitch up.
TEST(SoundKeys, TempoMakesItFasterAndPitchHigher) {
  modgen::Song s = fixtures::TestSong(12, 64);
  s.AddPattern();
  s.orders = {0, 1};
  std::vector<uint8_t> bytes = modgen::WriteMod(s);
  auto rows_in_a_second = [&](int tempo_steps) {
    dmp::Decoder d;
    Loaded(d, bytes, true);
    for (int i = 0; i < tempo_steps; ++i) d.SetTempo(d.tempo() + 5);
    RenderFrames(d, kRate);
    return d.position().order * 64 + d.position().row;
  };
  int normal = rows_in_a_second(0), faster = rows_in_a_second(10);
  EXPECT_NEAR(normal, 8, 1);
  EXPECT_NEAR(faster, normal * 1.5, 1.5);
  auto crossings = [&](int semitones) {
    dmp::Decoder d;
    Loaded(d, fixtures::TestMod(12, 64), true);
    for (int i = 0; i < semitones; ++i) d.SetPitch(d.pitch() + 1);
    d.SetMute(1, true);  // the sine alone
    std::vector<int16_t> f = RenderFrames(d, kRate);
    int n = 0;
    for (size_t i = 2; i < f.size(); i += 2) n += (f[i - 2] < 0) != (f[i] < 0);
    return n;
  };
  int low = crossings(0), octave_up = crossings(12);
  EXPECT_GT(low, 100);
  EXPECT_NEAR(octave_up, 2 * low, low / 10);
}

// Setting the decoder back to a mark and rendering again gives what was
// rendered after the mark the first time, at any tempo, so that a key can
// drop what is queued without a gap or a jump.
TEST(SoundKeys, RewindGoesOnWhereTheMarkWas) {
  std::vector<uint8_t> bytes = fixtures::TestMod(12, 64);
  for (int tempo : {100, 130}) {
    SCOPED_TRACE(tempo);
    dmp::Decoder d;
    Loaded(d, bytes, false);
    d.SetTempo(tempo);
    RenderFrames(d, 3 * 512 + 100);  // into a row, not at its start
    dmp::Decoder::Mark mark = d.mark();
    std::vector<int16_t> first = RenderFrames(d, 2000);
    RenderFrames(d, 3000);
    d.Rewind(mark);
    std::vector<int16_t> again = RenderFrames(d, 2000);
    ASSERT_EQ(again.size(), first.size());

    // libopenmpt ramps the notes it brings back in for a few
    // milliseconds; after that the sound is the same.
    const size_t settle = 2 * kRate / 20;
    double diff = 0, level = 0;
    for (size_t i = settle; i < first.size(); ++i) {
      diff += std::abs(first[i] - again[i]);
      level += std::abs(first[i]);
    }
    EXPECT_LT(diff, level * 0.01);
    double before = 0, after = 0;
    for (size_t i = 0; i < settle; ++i) {
      before += std::abs(first[i]);
      after += std::abs(again[i]);
    }
    EXPECT_GT(after, before * 0.7) << "no gap while it settles";
  }
}

}  // namespace
