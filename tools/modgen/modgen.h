// SPDX-License-Identifier: GPL-2.0-or-later
// Writes small tracker modules (ProTracker MOD, Scream Tracker S3M) from a
// plain description, for tests, benchmarks and the demo tree.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace modgen {

constexpr int kRows = 64;
constexpr int kNoNote = -1;
constexpr int kNoteCut = -2;

// Notes count semitones from C in the lowest ProTracker octave (period 856):
// 0 is C-1, 12 is C-2 (the sample's own rate), 35 is B-3.
constexpr int Note(int octave, int semitone) { return (octave - 1) * 12 + semitone; }

struct Sample {
  std::string name;
  std::vector<int8_t> data;
  uint32_t loop_start = 0;   // in sample frames
  uint32_t loop_length = 0;  // 0: no loop
  uint8_t volume = 64;
};

// Effects use ProTracker numbering: 0xC set volume, 0xD pattern break,
// 0xB position jump, 0xF speed (below 0x20) or tempo.
struct Cell {
  int note = kNoNote;
  int sample = 0;  // 1-based, 0 none
  int effect = 0;
  int param = 0;
};

struct Pattern {
  int channels = 4;
  std::vector<Cell> cells = std::vector<Cell>(kRows * 4);
  Cell& at(int row, int channel) { return cells[static_cast<size_t>(row * channels + channel)]; }
  const Cell& at(int row, int channel) const { return cells[static_cast<size_t>(row * channels + channel)]; }
};

struct Song {
  std::string title;
  std::string message;  // Impulse Tracker only; lines end in LF
  int channels = 4;
  int speed = 6;
  int tempo = 125;
  std::vector<Sample> samples;
  std::vector<Pattern> patterns;
  std::vector<int> orders;

  Pattern& AddPattern() {
    Pattern p;
    p.channels = channels;
    p.cells.assign(static_cast<size_t>(kRows * channels), Cell{});
    patterns.push_back(p);
    return patterns.back();
  }
};

// 1 to 32 channels (M.K. for 4, xCHN, xxCH); at most 31 samples of 128 KiB.
std::vector<uint8_t> WriteMod(const Song& song);
// Up to 16 channels and 99 samples.
std::vector<uint8_t> WriteS3m(const Song& song);
// Up to 64 channels, samples only, with the song message.
std::vector<uint8_t> WriteIt(const Song& song);

// Files packed into an archive in memory: "zip", "7z", "tar", "tar.gz", or
// "gz" (one file compressed on its own). Empty when libarchive fails.
using NamedFile = std::pair<std::string, std::vector<uint8_t>>;
std::vector<uint8_t> Pack(const std::string& format, const std::vector<NamedFile>& files);

// Synthesised instruments; a pitched one repeats a cycle of `cycle` frames,
// so its loop is whole cycles (32 frames is C at the sample's own rate).
enum class Wave { kSine, kSquare, kSaw, kTriangle };
Sample Tone(const std::string& name, Wave wave, int cycle, int cycles, int loop_cycles, int amplitude = 100);
Sample Pluck(const std::string& name, Wave wave, int cycle, int frames, double decay);
Sample Kick(const std::string& name, int frames);
Sample Noise(const std::string& name, int frames, double decay, uint32_t seed);

}  // namespace modgen
