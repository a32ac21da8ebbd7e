// SPDX-License-Identifier: GPL-2.0-or-later
// Impulse Tracker modules: samples only (no instruments), up to 64 channels,
// and a song message.
#include <algorithm>

#include "modgen.h"

namespace modgen {
namespace {

// Turns a Song into an Impulse Tracker module in memory, low byte first. WriteIt() lays it down
// front to back: header, orders, pointer tables, message, sample headers, patterns, sample data.
// Offsets not yet known go out as zeros, and Set32() fills them in when the block they point to is
// about to be written. Effect() splits each cell's effect into the command, parameter and volume
// that the pattern packing needs.
void Put8(std::vector<uint8_t>& out, int v) {
  out.push_back(static_cast<uint8_t>(v));
}
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  Put8(out, static_cast<int>(v & 0xFF));
  Put8(out, static_cast<int>(v >> 8 & 0xFF));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  // Overwrites in place, so the four bytes at this offset must have been written already.
  for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
void PutText(std::vector<uint8_t>& out, const std::string& s, size_t width) {
  // Longer text is cut and shorter text padded with zeros; text that fills the width gets no
  // terminator.
  for (size_t i = 0; i < width; ++i) out.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

// ProTracker effects in Impulse Tracker's letters (A = 1).
void Effect(const Cell& c, int& command, int& param, int& volume) {
  // Volume 0 is a real value, silence, so -1 stands for none.
  command = 0, param = 0, volume = -1;
  switch (c.effect) {
    case 0x0:
      // Effect 0 with parameter 0 is an empty cell, not an arpeggio.
      if (c.param) command = 'J' - '@', param = c.param;
      break;
    // Parameters from 0xE0 up would mean fine slides in Impulse Tracker, so larger values stop at
    // 0xDF.
    case 0x1: command = 'F' - '@', param = std::min(c.param, 0xDF); break;
    case 0x2: command = 'E' - '@', param = std::min(c.param, 0xDF); break;
    case 0x3: command = 'G' - '@', param = c.param; break;
    case 0x4: command = 'H' - '@', param = c.param; break;
    case 0x8: command = 'X' - '@', param = c.param; break;
    case 0x9: command = 'O' - '@', param = c.param; break;
    case 0xA: command = 'D' - '@', param = c.param; break;
    case 0xB: command = 'B' - '@', param = c.param; break;
    case 0xC: volume = std::min(c.param, 64); break;
    // The parameter holds two decimal digits: 0x32 becomes 3 * 10 + 2 = row 32.
    case 0xD: command = 'C' - '@', param = (c.param >> 4) * 10 + (c.param & 0xF); break;
    case 0xF: command = c.param < 0x20 ? 'A' - '@' : 'T' - '@', param = c.param; break;
    default: break;
  }
}

}  // namespace

std::vector<uint8_t> WriteIt(const Song& song) {
  std::vector<uint8_t> out;
  int channels = std::clamp(song.channels, 1, 64);
  std::vector<int> orders = song.orders;
  // 255 ends the song and is counted in the number of orders.
  orders.push_back(255);
  std::string message = song.message;
  std::replace(message.begin(), message.end(), '\n', '\r');
  out.insert(out.end(), {'I', 'M', 'P', 'M'});
  PutText(out, song.title, 26);
  Put16(out, 0x1004);  // row highlights
  Put16(out, static_cast<uint32_t>(orders.size()));
  Put16(out, 0);  // instruments
  Put16(out, static_cast<uint32_t>(song.samples.size()));
  Put16(out, static_cast<uint32_t>(song.patterns.size()));
  Put16(out, 0x0214);
  Put16(out, 0x0214);
  Put16(out, 0x09);  // stereo, linear slides
  Put16(out, message.empty() ? 0 : 1);
  Put8(out, 128);
  Put8(out, 48);
  Put8(out, song.speed);
  Put8(out, song.tempo);
  Put8(out, 128);
  Put8(out, 0);
  // One more for the zero that PutText() adds when the message is written.
  Put16(out, static_cast<uint32_t>(message.empty() ? 0 : message.size() + 1));
  size_t message_at = out.size();
  Put32(out, 0);
  Put32(out, 0);
  // Channels in use alternate between left (16) and right (48); the others get the centre, 32,
  // plus 128, which disables them.
  for (int ch = 0; ch < 64; ++ch) Put8(out, ch < channels ? (ch % 2 ? 48 : 16) : 32 + 128);
  for (int ch = 0; ch < 64; ++ch) Put8(out, 64);
  for (int o : orders) Put8(out, o);
  size_t sample_ptrs = out.size();
  for (size_t i = 0; i < song.samples.size(); ++i) Put32(out, 0);
  size_t pattern_ptrs = out.size();
  for (size_t i = 0; i < song.patterns.size(); ++i) Put32(out, 0);

  if (!message.empty()) {
    Set32(out, message_at, static_cast<uint32_t>(out.size()));
    PutText(out, message, message.size() + 1);
  }
  // Where each sample header keeps its data offset, filled in by the last loop.
  std::vector<size_t> pointer_at;
  for (size_t i = 0; i < song.samples.size(); ++i) {
    const Sample& s = song.samples[i];
    Set32(out, sample_ptrs + 4 * i, static_cast<uint32_t>(out.size()));
    out.insert(out.end(), {'I', 'M', 'P', 'S'});
    PutText(out, "", 12);
    Put8(out, 0);
    Put8(out, 64);
    Put8(out, (s.data.empty() ? 0 : 1) | (s.loop_length ? 0x10 : 0));
    Put8(out, std::min<int>(s.volume, 64));
    PutText(out, s.name, 26);
    Put8(out, 1);  // signed
    Put8(out, 0);
    Put32(out, static_cast<uint32_t>(s.data.size()));
    Put32(out, s.loop_length ? s.loop_start : 0);
    // The loop end is one past the last looped sample: start 100 and length 50 give 150.
    Put32(out, s.loop_length ? s.loop_start + s.loop_length : 0);
    Put32(out, 8363);
    Put32(out, 0);
    Put32(out, 0);
    pointer_at.push_back(out.size());
    Put32(out, 0);
    Put32(out, 0);
  }
  for (size_t i = 0; i < song.patterns.size(); ++i) {
    const Pattern& p = song.patterns[i];
    Set32(out, pattern_ptrs + 4 * i, static_cast<uint32_t>(out.size()));
    size_t start = out.size();
    Put16(out, 0);
    Put16(out, kRows);
    Put32(out, 0);
    for (int row = 0; row < kRows; ++row) {
      for (int ch = 0; ch < p.channels && ch < channels; ++ch) {
        const Cell& c = p.at(row, ch);
        int command, param, volume;
        Effect(c, command, param, volume);
        // Each bit announces a value after the mask, which must follow in this order: note,
        // sample, volume, command with parameter.
        int mask = 0;
        if (c.note != kNoNote) mask |= 1;
        if (c.sample) mask |= 2;
        if (volume >= 0) mask |= 4;
        if (command) mask |= 8;
        if (!mask) continue;
        // Channels count from 1 because a zero byte ends the row. The high bit says that a mask
        // byte follows.
        Put8(out, (ch + 1) | 0x80);
        Put8(out, mask);
        // Notes move up by 48, so 24 is written as 72; 254 is a note cut.
        if (mask & 1) Put8(out, c.note == kNoteCut ? 254 : std::clamp(c.note + 48, 0, 119));
        if (mask & 2) Put8(out, c.sample);
        if (mask & 4) Put8(out, volume);
        if (mask & 8) Put8(out, command), Put8(out, param);
      }
      Put8(out, 0);
    }
    // The 8 header bytes are not counted. A pattern without notes still has one zero byte per row.
    uint32_t length = static_cast<uint32_t>(out.size() - start - 8);
    out[start] = static_cast<uint8_t>(length);
    out[start + 1] = static_cast<uint8_t>(length >> 8);
  }
  for (size_t i = 0; i < song.samples.size(); ++i) {
    Set32(out, pointer_at[i], static_cast<uint32_t>(out.size()));
    for (int8_t v : song.samples[i].data) Put8(out, static_cast<uint8_t>(v));
  }
  return out;
}

}  // namespace modgen
