// The pattern playing, a few rows around the one heard, a few channels side
// by side; Left and Right scroll the channels when there are more.
#include <algorithm>
#include <cstdio>
#include <string>

#include "keys.h"
#include "page.h"
#include "view.h"

namespace dmp {
namespace {

constexpr int kChannelsShown = 4;

class PatternView : public View {
 public:
  void Draw(uint16_t* cells, const ViewContext& c, ViewArea area) override {
    if (!c.decoder) return;
    int channels = c.info->channels;
    first_ = std::clamp(first_, 0, std::max(0, channels - kChannelsShown));
    int pattern = c.position->pattern, rows = c.decoder->PatternRows(pattern);
    char head[32];
    for (int k = 0; k < kChannelsShown && first_ + k < channels; ++k) {
      int ch = first_ + k;
      bool muted = c.muted >> ch & 1;
      std::snprintf(head, sizeof head, "Channel %d%s", ch + 1, muted ? " (muted)" : "");
      Text(cells, 7 + k * 18, area.top, head, muted ? kMutedMark : kLabel, 17);
    }
    if (first_ > 0) Put(cells, 2, area.top, 0x11, kLabel);
    if (first_ + kChannelsShown < channels) Put(cells, 77, area.top, 0x10, kLabel);
    // The playing row in the middle; each cell is note, instrument, volume
    // and effect.
    int shown = area.rows - 1;
    for (int i = 0; i < shown; ++i) {
      int row = c.position->row - (shown - 1) / 2 + i;
      int screen_row = area.top + 1 + i;
      bool playing = i == (shown - 1) / 2;
      uint8_t attr = playing ? kHighlight : kWindow;
      for (int col = 1; col < 79; ++col) Put(cells, col, screen_row, ' ', attr);
      if (row < 0 || row >= rows) continue;
      char num[16];
      std::snprintf(num, sizeof num, "%3d", (row + 1) % 1000);
      Text(cells, 2, screen_row, num, playing ? kHighlight : kLabel, 3);
      for (int k = 0; k < kChannelsShown && first_ + k < channels; ++k) {
        Cell cell = c.decoder->PatternCell(pattern, row, first_ + k);
        std::string text = cell.note + " " + cell.instrument + " " + cell.volume + " " + cell.effect;
        Text(cells, 7 + k * 18, screen_row, text, attr, 17);
        if (k > 0) Put(cells, 5 + k * 18, screen_row, 0xB3, attr);
      }
    }
  }

  bool Key(uint16_t key, const ViewContext& c) override {
    int arrow = ArrowKey(key);
    if (arrow == 0 || !c.decoder || c.info->channels <= kChannelsShown) return false;
    first_ = std::clamp(first_ + arrow, 0, std::max(0, c.info->channels - kChannelsShown));
    return true;
  }

 private:
  int first_ = 0;  // the leftmost channel shown
};

}  // namespace

std::unique_ptr<View> MakePatternView() { return std::make_unique<PatternView>(); }

}  // namespace dmp
