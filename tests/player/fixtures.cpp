// SPDX-License-Identifier: GPL-2.0-or-later
#include "fixtures.h"

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace fixtures {

// Builds small songs in memory, serializes them to MOD or S3M bytes, and puts files on disk or
// parses a WAV back for the tests. The byte builders all start from the same song, so both formats
// carry the same notes for a given pitch and length. ReadWav fills a Wav, whose samples are then
// read by frame and channel.
modgen::Song TestSong(int pitch, int rows) {
  modgen::Song s;
  s.title = "Test " + std::to_string(pitch);
  s.samples.push_back(modgen::Tone("sine", modgen::Wave::kSine, 32, 8, 4));
  s.samples.push_back(modgen::Pluck("pluck", modgen::Wave::kSquare, 16, 400, 3.0));
  modgen::Pattern& p = s.AddPattern();
  p.at(0, 0) = {pitch, 1, 0, 0};
  for (int r = 0; r < 16 && r < rows; r += 4) p.at(r, 1) = {pitch + 7, 2, 0, 0};
  if (rows > 16) {
    p.at(16, 0) = {modgen::kNoteCut, 0, 0, 0};
    p.at(16, 1) = {modgen::kNoteCut, 0, 0, 0};
  }
  // A full 64-row pattern ends by itself; a shorter one breaks on its last row, so 16 rows puts
  // the break on row 15. This needs rows to be at least 1.
  if (rows < 64) p.at(rows - 1, 3) = {modgen::kNoNote, 0, 0xD, 0};
  s.orders = {0};
  return s;
}

std::vector<uint8_t> TestMod(int pitch, int rows) {
  return modgen::WriteMod(TestSong(pitch, rows));
}
std::vector<uint8_t> TestS3m(int pitch, int rows) {
  return modgen::WriteS3m(TestSong(pitch, rows));
}

std::vector<uint8_t> TwoSongMod() {
  modgen::Song s = TestSong(12, 16);
  // Replaces the pattern break that TestSong put in this same cell with a jump to order 0.
  s.patterns[0].at(15, 3) = {modgen::kNoNote, 0, 0xB, 0};
  modgen::Pattern& p = s.AddPattern();
  p.at(0, 0) = {24, 1, 0, 0};
  p.at(7, 3) = {modgen::kNoNote, 0, 0xB, 1};
  s.orders = {0, 1};
  return modgen::WriteMod(s);
}

int16_t Wav::sample(size_t frame, int channel) const {
  // Samples are interleaved: in stereo, frame 3 of channel 1 starts at byte (3 * 2 + 1) * 2 = 14.
  // The caller keeps the frame in range.
  size_t at = (frame * static_cast<size_t>(channels) + static_cast<size_t>(channel)) * 2;
  return static_cast<int16_t>(data[at] | data[at + 1] << 8);
}

bool ReadWav(const std::string& path, Wav& wav) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  // An unopenable file reads as empty and fails here. The data chunk must sit at offset 36, so
  // files with extra chunks before it are rejected.
  if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
      std::memcmp(b.data() + 36, "data", 4) != 0)
    return false;
  auto le = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<size_t>(i)];
    return v;
  };
  wav.channels = static_cast<int>(le(22, 2));
  wav.rate = static_cast<int>(le(24, 4));
  wav.bits = static_cast<int>(le(34, 2));
  uint32_t size = le(40, 4);
  // Both sizes must match exactly: 4 data bytes need a 48-byte file and a RIFF size of 40. On
  // failure the format fields are already overwritten, but data is not.
  if (size + 44 != b.size() || le(4, 4) != size + 36) return false;
  wav.data.assign(b.begin() + 44, b.end());
  return true;
}

bool HostIo::Resolve(const std::string& path, std::string& host) {
  // The leading slash is tested before backslashes are converted, so a path starting with a
  // backslash still lands under cwd. The host path is filled in even when nothing exists there.
  host = !path.empty() && path[0] == '/' ? path : cwd + "/" + path;
  for (char& c : host) c = c == '\\' ? '/' : c;
  struct stat st;
  return stat(host.c_str(), &st) == 0;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are flushed before a
  // test opens the file.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fixtures
