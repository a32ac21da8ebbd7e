// SPDX-License-Identifier: GPL-2.0-or-later
// A line per channel: what it plays (instrument or sample, note, volume),
// where it sits (panning) and how loud each side is, the selected channel
// marked; the lines scroll to keep the selected one in view.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "glyphs.h"
#include "page.h"
#include "scroll.h"
#include "song.h"
#include "view.h"

namespace dmp {
namespace {

constexpr int kBar = 17;      // columns of each side's level bar
constexpr int kLeftBar = 43;  // the left bar grows left from its end
constexpr int kDivider = kLeftBar + kBar;
constexpr int kRightBar = kDivider + 1;
constexpr int kHalves = kBar * 2;

// Half columns lit for a level, -36 dB at none to full scale at all.
int Lit(float level) {
  if (level <= 0) return 0;
  double db = 20.0 * std::log10(static_cast<double>(level));
  return std::clamp(static_cast<int>(std::lround((db + 36.0) / 36.0 * kHalves)), 0, kHalves);
}

uint8_t BarColour(int half) {
  if (half >= kHalves - 4) return 0x1C;
  if (half >= kHalves * 2 / 3) return 0x1E;
  return 0x1A;
}

// The bar from the divider outwards; a lit half column at its tip shows as
// the half block nearer the divider.
void Bar(uint16_t* cells, int row, float level, bool leftwards, bool dark) {
  int lit = dark ? 0 : Lit(level);
  for (int i = 0; i < kBar; ++i) {
    int col = leftwards ? kDivider - 1 - i : kRightBar + i;
    int halves = std::clamp(lit - 2 * i, 0, 2);
    uint8_t glyph = halves == 2 ? 0xDB : halves == 1 ? (leftwards ? 0xDE : 0xDD) : 0xFA;
    Put(cells, col, row, glyph, halves ? BarColour(2 * i + halves - 1) : 0x19);
  }
}

std::string Panning(double pan) {
  // Seven steps from hard left to hard right, the middle one the centre.
  std::string s = "\xC4\xC4\xC4\xC5\xC4\xC4\xC4";
  int at = std::clamp(static_cast<int>(std::lround((pan + 1.0) * 3.0)), 0, 6);
  s[static_cast<size_t>(at)] = '\xFE';
  return s;
}

class ChannelsView : public View {
 public:
  void Draw(uint16_t* cells, const ViewContext& c, ViewArea area) override {
    if (!c.decoder || !c.info || !c.position) return;
    int channels = c.info->channels;
    int lines = area.rows - 1;
    first_ = ScrollTo(first_, c.selected_channel, channels, lines);
    Song song(c.decoder->ext());
    const std::vector<ChannelNow>& now =
        cache_.Get(song, c.decoder->serial(), c.position->pattern, c.position->row, channels);
    bool instruments = song.has_instruments();
    const std::vector<std::string>& names = instruments ? c.info->instruments : c.info->samples;

    Text(cells, 1, area.top, instruments ? "  Ch Note Instrument" : "  Ch Note Sample", kLabel, 32);
    Text(cells, 31, area.top, "Vol  Pan", kLabel, 11);
    Text(cells, kLeftBar, area.top, "             Left", kLabel, kBar);
    Put(cells, kDivider, area.top, ' ', kLabel);
    Text(cells, kRightBar, area.top, "Right", kLabel, kBar);
    for (int i = 0; i < lines; ++i) {
      int ch = first_ + i, row = area.top + 1 + i;
      for (int col = 1; col < 79; ++col) Put(cells, col, row, ' ', kWindow);
      if (ch >= channels) continue;
      const ChannelNow& n = now[static_cast<size_t>(ch)];
      bool selected = ch == c.selected_channel;
      bool muted = ch < 32 && (c.muted >> ch & 1);
      uint8_t attr = selected ? kHighlight : muted ? kMutedMark : kWindow;
      char num[16];
      std::snprintf(num, sizeof num, "%3d", (ch + 1) % 1000);
      if (selected) Put(cells, 1, row, 0x10, attr);
      Text(cells, 2, row, num, attr, 3);
      Put(cells, 5, row, muted ? 'M' : ' ', selected ? attr : kMutedMark);
      Text(cells, 6, row, n.note.empty() ? "---" : n.note, attr, 4);
      std::string name;
      if (n.instrument > 0 && n.instrument <= static_cast<int>(names.size()))
        name = PageText(names[static_cast<size_t>(n.instrument - 1)]);
      Glyphs(cells, 10, row, name, attr, 20);
      char vol[8];
      std::snprintf(vol, sizeof vol, n.volume >= 0 ? "%3d" : "  -", n.volume);
      Text(cells, 31, row, vol, attr, 4);
      Glyphs(cells, 35, row, Panning(n.panning), attr, 7);
      Bar(cells, row, n.left, true, muted);
      Put(cells, kDivider, row, 0xB3, kWindow);
      Bar(cells, row, n.right, false, muted);
    }
    if (first_ > 0) Put(cells, 78, area.top + 1, 0x18, kLabel);
    if (first_ + lines < channels) Put(cells, 78, area.top + lines, 0x19, kLabel);
  }

 private:
  int first_ = 0;
  ChannelsNowCache cache_;
};

}  // namespace

std::unique_ptr<View> MakeChannelsView() {
  return std::make_unique<ChannelsView>();
}

}  // namespace dmp
