// SPDX-License-Identifier: GPL-2.0-or-later
// Small modules made for the tests, a PlayerIo that works on host paths,
// and reading back the WAV the player writes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "modgen.h"
#include "outside/player/player.h"

namespace fixtures {

// Frames per row at `rate` for speed 6, tempo 125.
inline int RowFrames(int rate) { return rate * 6 / 50; }

// Four channels, a looped sine on channel 0 from row 0, a short pluck on
// channel 1 every 4 rows to row 12, everything cut at row 16; `rows` rows
// long (a pattern break ends it early). `pitch` tells modules apart.
modgen::Song TestSong(int pitch, int rows = 16);
std::vector<uint8_t> TestMod(int pitch, int rows = 16);
std::vector<uint8_t> TestS3m(int pitch, int rows = 16);
// Two subsongs: order 0 (16 rows) and order 1 (8 rows), each jumping back
// to its own start, so that neither reaches the other.
std::vector<uint8_t> TwoSongMod();


struct Wav {
  int channels = 0, rate = 0, bits = 0;
  std::vector<uint8_t> data;
  size_t frames() const { return bits && channels ? data.size() / (bits / 8 * channels) : 0; }
  int16_t sample(size_t frame, int channel) const;  // 16-bit files
};
bool ReadWav(const std::string& path, Wav& wav);

class HostIo : public dmp::PlayerIo {
 public:
  std::vector<std::string> lines;
  std::map<std::string, std::string> env;
  std::string cwd, program_dir;

  void Line(const std::string& text) override { lines.push_back(text); }
  bool Resolve(const std::string& path, std::string& host) override;
  std::string ProgramDir() override { return program_dir; }
  std::string Env(const char* name) override {
    auto it = env.find(name);
    return it == env.end() ? "" : it->second;
  }
  uint16_t* BeginScreen() override { return nullptr; }
  void ShowScreen() override {}
  void EndScreen() override {}
  bool PollKey(uint16_t&) override { return false; }
  int sleeps = 0;
  void SleepMs(int ms) override { sleeps += ms; }
};

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace fixtures
