// SPDX-License-Identifier: GPL-2.0-or-later
// A list entry's file as the player loads it: the archive reader, the module
// probe, libopenmpt's loader and a little rendering. Random bytes alone
// never get past the probe, so most inputs are edits of a valid module or of
// an archive holding one: the first byte picks the base, each following
// three bytes overwrite one byte of it (two of offset, one of value), and a
// last odd byte cuts it short.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "modgen.h"
#include "outside/player/decoder.h"
#include "outside/player/settings.h"
#include "outside/player/source.h"

namespace {

modgen::Song BaseSong() {
  modgen::Song s;
  s.title = "fuzz";
  s.samples.push_back(modgen::Tone("sine", modgen::Wave::kSine, 32, 8, 4));
  s.samples.push_back(modgen::Pluck("pluck", modgen::Wave::kSquare, 16, 400, 3.0));
  modgen::Pattern& p = s.AddPattern();
  for (int r = 0; r < 16; r += 2) p.at(r, r % 4) = {24 + r, 1 + r % 2, r % 3 ? 0 : 0xC, 32};
  p.at(15, 3) = {modgen::kNoNote, 0, 0xD, 0};
  s.orders = {0, 0};
  return s;
}

const std::vector<std::vector<uint8_t>>& Bases() {
  static const auto* bases = [] {
    auto* b = new std::vector<std::vector<uint8_t>>;
    std::vector<uint8_t> mod = modgen::WriteMod(BaseSong());
    b->push_back(mod);
    b->push_back(modgen::WriteS3m(BaseSong()));
    b->push_back(modgen::Pack("zip", {{"SONG.MOD", mod}}));
    b->push_back(modgen::Pack("tar", {{"SONG.MOD", mod}}));
    return b;
  }();
  return *bases;
}

void Load(const std::vector<uint8_t>& bytes, size_t size) {
  dmp::EntryReader reader;
  std::string why;
  if (!reader.OpenMemory(bytes, why)) return;
  dmp::Settings settings;
  settings.rate = 8000;
  settings.mono = size % 2;
  settings.no_loop = size % 3 == 0;
  dmp::Member m;
  std::vector<dmp::Note> notes;
  int from = 0;
  for (int modules = 0; modules < 4 && reader.Next(m, notes, nullptr, from); ++modules) {
    from = m.ordinal + 1;
    dmp::Decoder decoder;
    if (!decoder.Load(m.bytes, settings, static_cast<int>(size % 3), why)) continue;
    int16_t buf[512 * 2];
    for (int i = 0; i < 16 && decoder.Render(buf, 512) > 0; ++i) decoder.position();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& bases = Bases();
  size_t pick = size ? data[0] % (bases.size() + 1) : bases.size();
  if (pick == bases.size()) {
    Load(std::vector<uint8_t>(data, data + size), size);
    return 0;
  }
  std::vector<uint8_t> bytes = bases[pick];
  size_t i = 1;
  for (; i + 3 <= size; i += 3) {
    size_t at = (size_t{data[i]} << 8 | data[i + 1]) % bytes.size();
    bytes[at] = data[i + 2];
  }
  if (i < size && data[i] % 2) bytes.resize(bytes.size() * data[i] / 256 + 1);
  Load(bytes, size);
  return 0;
}
