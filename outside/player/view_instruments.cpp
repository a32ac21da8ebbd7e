// SPDX-License-Identifier: GPL-2.0-or-later
// Every instrument and every sample by number and name, scrolling with Up
// and Down; those sounding now are highlighted. libopenmpt tells the names
// only: lengths, loops, volumes and base notes it keeps to itself.
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "glyphs.h"
#include "keys.h"
#include "page.h"
#include "scroll.h"
#include "song.h"
#include "view.h"

namespace dmp {
namespace {

class InstrumentsView : public View {
 public:
  void Draw(uint16_t* cells, const ViewContext& c, ViewArea area) override {
    if (!c.decoder || !c.info || !c.position) return;
    const ModuleInfo& info = *c.info;
    int total = static_cast<int>(info.instruments.size() + info.samples.size());
    int lines = area.rows - 1;
    lines_ = lines;
    first_ = ScrollBy(first_, 0, total, lines);
    // What sounds: the instrument (or sample) last started on each channel
    // that is heard.
    Song song(c.decoder->ext());
    std::set<int> sounding;
    const std::vector<ChannelNow>& now =
        cache_.Get(song, c.decoder->serial(), c.position->pattern, c.position->row, info.channels);
    for (int ch = 0; ch < static_cast<int>(now.size()); ++ch) {
      const ChannelNow& n = now[static_cast<size_t>(ch)];
      bool muted = ch < 32 && (c.muted >> ch & 1);
      if (n.instrument > 0 && !muted && (n.left > kHeard || n.right > kHeard))
        sounding.insert(n.instrument);
    }
    bool instruments = !info.instruments.empty();
    std::string head =
        instruments ? std::to_string(info.instruments.size()) + " instruments, " : "";
    head += std::to_string(info.samples.size()) + " samples";
    if (total > lines)
      head += "   " + std::to_string(first_ + 1) + "-" +
              std::to_string(std::min(total, first_ + lines)) + " of " + std::to_string(total);
    Text(cells, 2, area.top, head, kLabel, 76);
    for (int i = 0; i < lines; ++i) {
      int index = first_ + i, row = area.top + 1 + i;
      for (int col = 1; col < 79; ++col) Put(cells, col, row, ' ', kWindow);
      if (index >= total) continue;
      bool is_instrument = index < static_cast<int>(info.instruments.size());
      int number =
          is_instrument ? index + 1 : index - static_cast<int>(info.instruments.size()) + 1;
      const std::string& name = is_instrument ? info.instruments[static_cast<size_t>(number - 1)]
                                              : info.samples[static_cast<size_t>(number - 1)];
      // In a module of instruments the pattern names instruments, so only
      // they are known to sound.
      bool lit = is_instrument == instruments && sounding.count(number);
      uint8_t attr = lit ? kHighlight : kWindow;
      char num[16];
      std::snprintf(num, sizeof num, "%c%02d", is_instrument ? 'I' : 'S', number);
      Text(cells, 2, row, num, lit ? attr : kLabel, 5);
      Glyphs(cells, 7, row, PageText(name), attr, 70);
    }
    if (total == 0) Text(cells, 2, area.top + 1, "No instruments or samples", kLabel, 40);
    if (first_ > 0) Put(cells, 78, area.top + 1, 0x18, kLabel);
    if (first_ + lines < total) Put(cells, 78, area.top + lines, 0x19, kLabel);
  }

  bool Key(uint16_t key, const ViewContext& c) override {
    int step = UpDownKey(key);
    if (step == 0 || !c.info) return false;
    first_ =
        ScrollBy(first_, step,
                 static_cast<int>(c.info->instruments.size() + c.info->samples.size()), lines_);
    return true;
  }

 private:
  static constexpr float kHeard = 0.001f;
  int first_ = 0;
  int lines_ = 5;
  ChannelsNowCache cache_;
};

}  // namespace

std::unique_ptr<View> MakeInstrumentsView() {
  return std::make_unique<InstrumentsView>();
}

}  // namespace dmp
