// SPDX-License-Identifier: GPL-2.0-or-later
// The pattern playing: as many rows as the view has, the playing one in the
// middle and marked, and every channel side by side in the widest cell form
// that fits them all (note, instrument, volume, effect; note and instrument;
// note; a mark); Left and Right scroll the channels that do not fit.
// Effects are coloured by kind, rows numbered from 0 as trackers do.
#include <algorithm>
#include <cstdio>
#include <string>

#include "keys.h"
#include "page.h"
#include "pattern_cells.h"
#include "scroll.h"
#include "song.h"
#include "view.h"

namespace dmp {
namespace {

constexpr int kFirstColumn = 5;  // after the row number and the playing mark
constexpr int kColumns = 78 - kFirstColumn + 1;

// By part: in the window, and on the playing row.
uint8_t PartColour(CellPart part, bool playing) {
  static constexpr uint8_t kNormal[] = {0x17, 0x1F, 0x17, 0x1A, 0x1B, 0x1D, 0x1E, 0x1C};
  static constexpr uint8_t kPlaying[] = {0x30, 0x3F, 0x30, 0x32, 0x31, 0x35, 0x36, 0x34};
  return (playing ? kPlaying : kNormal)[static_cast<int>(part)];
}

class PatternView : public View {
 public:
  void Draw(uint16_t* cells, const ViewContext& c, ViewArea area) override {
    if (!c.decoder || !c.info || !c.position) return;
    Load(c);
    int channels = c.info->channels;
    CellLayout layout = ChooseLayout(channels, kColumns);
    first_ = std::clamp(first_, 0, std::max(0, channels - layout.shown));
    // A channel newly selected comes into view; Left and Right may then
    // scroll away from it.
    if (c.selected_channel != selected_) {
      selected_ = c.selected_channel;
      first_ = ScrollTo(first_, selected_, channels, layout.shown);
    }

    // The heading: channel numbers (their last digit where cells are
    // narrow), the muted in red, the selected one highlighted.
    for (int col = 1; col < 79; ++col) Put(cells, col, area.top, ' ', kWindow);
    for (int k = 0; k < layout.shown && first_ + k < channels; ++k) {
      int ch = first_ + k;
      bool muted = ch < 32 && (c.muted >> ch & 1);
      uint8_t attr = ch == c.selected_channel ? kHighlight : muted ? kMutedMark : kLabel;
      std::string head = std::to_string(ch + 1);
      if (layout.width <= 2)
        head = std::string(1, static_cast<char>('0' + (ch + 1) % 10));
      else if (layout.width >= 7)
        head = (layout.width >= 15 ? "Channel " : "Ch") + head;
      if (muted && layout.width >= 15) head += " muted";
      Text(cells, kFirstColumn + k * layout.width, area.top, head, attr,
           std::max(1, layout.width - 1));
    }
    if (first_ > 0) Put(cells, 1, area.top, 0x11, kLabel);
    if (first_ + layout.shown < channels) Put(cells, 78, area.top, 0x10, kLabel);

    int shown = area.rows - 1;
    int middle = (shown - 1) / 2;
    int rows = static_cast<int>(rows_);
    std::string text;
    std::vector<CellPart> parts;
    for (int i = 0; i < shown; ++i) {
      int row = c.position->row - middle + i;
      int screen_row = area.top + 1 + i;
      bool playing = i == middle;
      uint8_t attr = playing ? kHighlight : kWindow;
      for (int col = 1; col < 79; ++col) Put(cells, col, screen_row, ' ', attr);
      if (row < 0 || row >= rows) continue;
      char num[16];
      std::snprintf(num, sizeof num, "%3d", row % 1000);
      Text(cells, 1, screen_row, num, playing ? kHighlight : kLabel, 3);
      if (playing) Put(cells, 4, screen_row, 0x10, kHighlight);
      for (int k = 0; k < layout.shown && first_ + k < channels; ++k) {
        int col = kFirstColumn + k * layout.width;
        const PatternCell& cell = cells_[static_cast<size_t>(row) * static_cast<size_t>(channels) +
                                         static_cast<size_t>(first_ + k)];
        int chars = layout.width > 1 ? layout.width - 1 : 1;
        FormatCell(cell, layout.form, chars, text, parts);
        for (int j = 0; j < chars; ++j)
          Put(cells, col + j, screen_row, static_cast<uint8_t>(text[static_cast<size_t>(j)]),
              PartColour(parts[static_cast<size_t>(j)], playing));
        if (layout.width >= 4 && k + 1 < layout.shown)
          Put(cells, col + chars, screen_row, 0xB3, playing ? 0x30 : 0x13);
      }
    }
  }

  bool Key(uint16_t key, const ViewContext& c) override {
    int arrow = ArrowKey(key);
    if (arrow == 0 || !c.info) return false;
    CellLayout layout = ChooseLayout(c.info->channels, kColumns);
    if (layout.shown >= c.info->channels) return false;
    first_ =
        ScrollBy(first_, arrow * std::max(1, layout.shown / 2), c.info->channels, layout.shown);
    return true;
  }

 private:
  // The whole pattern is read once when it starts playing: libopenmpt
  // formats each field anew on every call.
  void Load(const ViewContext& c) {
    if (serial_ == c.decoder->serial() && pattern_ == c.position->pattern) return;
    serial_ = c.decoder->serial();
    pattern_ = c.position->pattern;
    Song song(c.decoder->ext());
    int channels = c.info->channels;
    rows_ = static_cast<size_t>(std::max(0, song.Rows(pattern_)));
    cells_.assign(rows_ * static_cast<size_t>(std::max(0, channels)), PatternCell{});
    for (size_t r = 0; r < rows_; ++r)
      for (int ch = 0; ch < channels; ++ch)
        cells_[r * static_cast<size_t>(channels) + static_cast<size_t>(ch)] =
            song.Cell(pattern_, static_cast<int>(r), ch);
  }

  int first_ = 0;  // the leftmost channel shown
  int selected_ = -1;
  uint64_t serial_ = 0;
  int pattern_ = -1;
  size_t rows_ = 0;
  std::vector<PatternCell> cells_;
};

}  // namespace

std::unique_ptr<View> MakePatternView() {
  return std::make_unique<PatternView>();
}

}  // namespace dmp
