// SPDX-License-Identifier: GPL-2.0-or-later
#include <cmath>
#include <cstdint>

#include "modgen.h"

namespace modgen {
namespace {

// Synthesises 8-bit samples frame by frame: a waveform or noise value is scaled by an amplitude or
// decaying envelope, then passed through Clip. Only Tone sets loop points.
double WaveAt(Wave wave, double phase) {  // phase in [0, 1)
  switch (wave) {
    case Wave::kSine: return std::sin(2 * M_PI * phase);
    case Wave::kSquare: return phase < 0.5 ? 0.7 : -0.7;
    case Wave::kSaw: return 2 * phase - 1;
    case Wave::kTriangle: return phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
  }
  return 0;
}

// Rounds before clamping, so 127.6 becomes 128 and then 127 instead of wrapping negative in the
// cast.
int8_t Clip(double v) {
  long r = std::lround(v);
  return static_cast<int8_t>(r > 127 ? 127 : r < -128 ? -128 : r);
}

}  // namespace

// The loop covers the last loop_cycles cycles, which must not exceed cycles or loop_start wraps.
// Cycle 32, cycles 4 and loop_cycles 2 give 128 frames with a loop of 64 starting at 64.
Sample Tone(const std::string& name, Wave wave, int cycle, int cycles, int loop_cycles, int amplitude) {
  Sample s;
  s.name = name;
  int frames = cycle * cycles;
  for (int i = 0; i < frames; ++i)
    s.data.push_back(Clip(amplitude * WaveAt(wave, static_cast<double>(i % cycle) / cycle)));
  if (loop_cycles > 0) {
    s.loop_length = static_cast<uint32_t>(cycle * loop_cycles);
    s.loop_start = static_cast<uint32_t>(frames) - s.loop_length;
  }
  return s;
}

Sample Pluck(const std::string& name, Wave wave, int cycle, int frames, double decay) {
  Sample s;
  s.name = name;
  for (int i = 0; i < frames; ++i) {
    double env = std::exp(-decay * i / frames);
    s.data.push_back(Clip(110 * env * WaveAt(wave, static_cast<double>(i % cycle) / cycle)));
  }
  return s;
}

Sample Kick(const std::string& name, int frames) {
  Sample s;
  s.name = name;
  double phase = 0;
  for (int i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / frames;
    // Summing a shrinking step, from 0.068 cycles per frame towards 0.008, lowers the pitch
    // without phase jumps.
    phase += (0.06 * std::exp(-6 * t) + 0.008);
    s.data.push_back(Clip(120 * std::exp(-4 * t) * std::sin(2 * M_PI * phase)));
  }
  return s;
}

Sample Noise(const std::string& name, int frames, double decay, uint32_t seed) {
  Sample s;
  s.name = name;
  // Xorshift never leaves zero, so seed 0 is replaced by 1.
  uint32_t x = seed ? seed : 1;
  for (int i = 0; i < frames; ++i) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    double r = static_cast<double>(x & 0xFFFF) / 32768.0 - 1.0;
    s.data.push_back(Clip(100 * std::exp(-decay * i / frames) * r));
  }
  return s;
}

}  // namespace modgen
