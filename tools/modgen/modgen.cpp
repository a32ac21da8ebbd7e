// SPDX-License-Identifier: GPL-2.0-or-later
#include "modgen.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace modgen {
namespace {

// Serialises a Song into the bytes of a MOD or S3M file, built up in one growing vector. Both
// writers append fields in file order through the small Put helpers, so the order of calls is the
// file layout. MOD needs only a single pass, while S3M reserves zeroed pointer slots, appends
// blocks on 16-byte boundaries and fills the slots in once each position is known.
constexpr uint16_t kPeriods[36] = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

void Put8(std::vector<uint8_t>& out, int v) { out.push_back(static_cast<uint8_t>(v)); }
void Put16le(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32le(std::vector<uint8_t>& out, uint32_t v) {
  Put16le(out, v & 0xFFFF);
  Put16le(out, v >> 16);
}
void Put16be(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
// Emits exactly width bytes: short text is zero-padded, long text is cut, and text that fills the
// field gets no terminating zero.
void PutText(std::vector<uint8_t>& out, const std::string& s, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}
void Align16(std::vector<uint8_t>& out) {
  while (out.size() % 16) out.push_back(0);
}
// Overwrites two bytes that must already exist; the vector does not grow.
void Set16le(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

std::vector<uint8_t> WriteMod(const Song& song) {
  std::vector<uint8_t> out;
  PutText(out, song.title, 20);
  // The header holds 31 slots of 30 bytes each, so unused ones are still written.
  for (int i = 0; i < 31; ++i) {
    if (i < static_cast<int>(song.samples.size())) {
      const Sample& s = song.samples[static_cast<size_t>(i)];
      // Lengths are stored in 16-bit words, so an odd last byte is dropped and the cap is 65535
      // words: 131073 bytes become 131070.
      size_t len = std::min<size_t>(s.data.size() & ~size_t{1}, 0x1FFFE);
      PutText(out, s.name, 22);
      Put16be(out, static_cast<uint32_t>(len / 2));
      Put8(out, 0);
      Put8(out, std::min<int>(s.volume, 64));
      if (s.loop_length > 0) {
        Put16be(out, s.loop_start / 2);
        // A repeat length of one word means no loop in MOD; it is also the floor here, so zero is
        // not written.
        Put16be(out, std::max<uint32_t>(s.loop_length / 2, 1));
      } else {
        Put16be(out, 0);
        Put16be(out, 1);
      }
    } else {
      PutText(out, "", 22);
      Put16be(out, 0);
      Put8(out, 0);
      Put8(out, 0);
      Put16be(out, 0);
      Put16be(out, 1);
    }
  }
  Put8(out, static_cast<int>(song.orders.size()));
  Put8(out, 127);
  for (int i = 0; i < 128; ++i)
    Put8(out, i < static_cast<int>(song.orders.size()) ? song.orders[static_cast<size_t>(i)] : 0);
  std::string tag = song.channels == 4 ? "M.K."
                    : song.channels < 10 ? std::to_string(song.channels) + "CHN"
                                         : std::to_string(song.channels) + "CH";
  out.insert(out.end(), tag.begin(), tag.begin() + 4);
  for (const Pattern& p : song.patterns) {
    for (int row = 0; row < kRows; ++row) {
      for (int ch = 0; ch < song.channels; ++ch) {
        // Channels the pattern lacks become empty cells, which keeps each row song.channels wide.
        Cell c = ch < p.channels ? p.at(row, ch) : Cell{};
        uint16_t period = 0;
        int effect = c.effect, param = c.param;
        if (c.note >= 0 && c.note < 36) period = kPeriods[c.note];
        // MOD has no note cut, so it becomes set volume 0 and replaces the cell's own effect.
        if (c.note == kNoteCut) effect = 0xC, param = 0;
        // The sample number is split across the first and third bytes. Note 0 (period 0x358),
        // sample 0x11, effect 0xC and param 0x20 give 13 58 1C 20.
        Put8(out, (c.sample & 0xF0) | (period >> 8));
        Put8(out, period & 0xFF);
        Put8(out, ((c.sample & 0x0F) << 4) | (effect & 0x0F));
        Put8(out, param);
      }
    }
  }
  for (size_t i = 0; i < song.samples.size() && i < 31; ++i) {
    const Sample& s = song.samples[i];
    // Must match the length put in the header, since readers locate a sample by adding up the
    // lengths before it.
    size_t len = std::min<size_t>(s.data.size() & ~size_t{1}, 0x1FFFE);
    for (size_t j = 0; j < len; ++j) Put8(out, s.data[j]);
  }
  return out;
}

std::vector<uint8_t> WriteS3m(const Song& song) {
  std::vector<uint8_t> out;
  PutText(out, song.title, 28);
  Put8(out, 0x1A);
  Put8(out, 16);
  Put16le(out, 0);
  // Four orders give 5, rounded up to 6, so two 255 bytes follow them.
  size_t orders = song.orders.size() + 1;  // an end marker, and an even count
  if (orders % 2) ++orders;
  Put16le(out, static_cast<uint32_t>(orders));
  Put16le(out, static_cast<uint32_t>(song.samples.size()));
  Put16le(out, static_cast<uint32_t>(song.patterns.size()));
  Put16le(out, 0);        // flags
  Put16le(out, 0x1320);   // made with ST 3.20
  Put16le(out, 2);        // unsigned samples
  out.insert(out.end(), {'S', 'C', 'R', 'M'});
  Put8(out, 64);
  Put8(out, song.speed);
  Put8(out, song.tempo);
  Put8(out, 0x80 | 48);  // stereo
  Put8(out, 0);
  Put8(out, 0);
  for (int i = 0; i < 8; ++i) Put8(out, 0);
  Put16le(out, 0);
  for (int ch = 0; ch < 32; ++ch) {
    if (ch < song.channels) Put8(out, ch % 2 == 0 ? ch / 2 : 8 + ch / 2);
    else Put8(out, 255);
  }
  for (size_t i = 0; i < orders; ++i) Put8(out, i < song.orders.size() ? song.orders[i] : 255);
  size_t ins_ptrs = out.size();
  for (size_t i = 0; i < song.samples.size(); ++i) Put16le(out, 0);
  size_t pat_ptrs = out.size();
  for (size_t i = 0; i < song.patterns.size(); ++i) Put16le(out, 0);

  std::vector<size_t> ins_at;
  for (size_t i = 0; i < song.samples.size(); ++i) {
    Align16(out);
    // Pointers count 16-byte units, hence the alignment first: byte offset 0x120 is stored as
    // 0x12.
    Set16le(out, ins_ptrs + 2 * i, static_cast<uint32_t>(out.size() / 16));
    ins_at.push_back(out.size());
    const Sample& s = song.samples[i];
    Put8(out, 1);
    PutText(out, s.name.substr(0, 12), 12);
    Put8(out, 0);
    Put16le(out, 0);  // sample pointer, filled in below
    Put32le(out, static_cast<uint32_t>(s.data.size()));
    Put32le(out, s.loop_length ? s.loop_start : 0);
    Put32le(out, s.loop_length ? s.loop_start + s.loop_length : 0);
    Put8(out, std::min<int>(s.volume, 64));
    Put8(out, 0);
    Put8(out, 0);
    Put8(out, s.loop_length ? 1 : 0);
    Put32le(out, 8363);
    for (int k = 0; k < 12; ++k) Put8(out, 0);
    PutText(out, s.name, 28);
    out.insert(out.end(), {'S', 'C', 'R', 'S'});
  }
  for (size_t i = 0; i < song.patterns.size(); ++i) {
    Align16(out);
    Set16le(out, pat_ptrs + 2 * i, static_cast<uint32_t>(out.size() / 16));
    size_t start = out.size();
    Put16le(out, 0);
    const Pattern& p = song.patterns[i];
    for (int row = 0; row < kRows; ++row) {
      for (int ch = 0; ch < p.channels && ch < 32; ++ch) {
        const Cell& c = p.at(row, ch);
        int what = 0, note = 255, volume = -1, command = 0, info = 0;
        // Octave goes in the high nibble and semitone in the low one: note 14 gives 0x42.
        if (c.note >= 0) note = ((c.note / 12 + 3) << 4) | (c.note % 12);
        if (c.note == kNoteCut) note = 254;
        if (c.note != kNoNote || c.sample) what |= 0x20;
        switch (c.effect) {
          case 0xC: volume = std::min(c.param, 64); break;
          case 0xB: command = 2, info = c.param; break;
          case 0xD: command = 3, info = (c.param >> 4) * 10 + (c.param & 0xF); break;
          case 0xF: command = c.param < 0x20 ? 1 : 20, info = c.param; break;
          default: break;
        }
        if (c.effect == 0 && c.param == 0) command = 0;
        if (volume >= 0) what |= 0x40;
        if (command) what |= 0x80;
        // A zero byte ends the row, so an empty cell must write nothing at all.
        if (!what) continue;
        Put8(out, what | ch);
        if (what & 0x20) Put8(out, note), Put8(out, c.sample);
        if (what & 0x40) Put8(out, volume);
        if (what & 0x80) Put8(out, command), Put8(out, info);
      }
      Put8(out, 0);
    }
    // The stored length includes its own two bytes.
    Set16le(out, start, static_cast<uint32_t>(out.size() - start));
  }
  for (size_t i = 0; i < song.samples.size(); ++i) {
    Align16(out);
    uint32_t para = static_cast<uint32_t>(out.size() / 16);
    // This pointer has 24 bits, high byte first and then the low word, so sample data may lie
    // beyond the 1 MiB that the 16-bit instrument and pattern pointers reach.
    out[ins_at[i] + 13] = static_cast<uint8_t>(para >> 16);
    Set16le(out, ins_at[i] + 14, para & 0xFFFF);
    // Flipping the top bit turns signed into unsigned: -128 becomes 0, 0 becomes 128.
    for (int8_t v : song.samples[i].data) Put8(out, static_cast<uint8_t>(v) ^ 0x80);
  }
  return out;
}

}  // namespace modgen
