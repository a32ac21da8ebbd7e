// SPDX-License-Identifier: GPL-2.0-or-later
// A column per channel; its height follows the loudness in decibels, from
// -36 dB at the foot to full scale at the top.
#include <cmath>

#include "page.h"
#include "view.h"

namespace dmp {
namespace {

// Draws each channel's loudness as a column of lit and unlit cells, computed afresh from the view
// context on every call, with nothing kept between draws.
constexpr uint8_t kMeterOn = 0x1A;
constexpr uint8_t kMeterPeak = 0x1E;
constexpr uint8_t kMeterOff = 0x19;

class LevelsView : public View {
 public:
  void Draw(uint16_t* cells, const ViewContext& c, ViewArea area) override {
    int channels = c.info->channels < 32 ? c.info->channels : 32;
    // With 19 channels the last two-cell column ends at 3 + 18 * 4 + 1 = 76; a twentieth would end
    // at 80.
    int step = channels > 0 && channels <= 19 ? 4 : 2;
    int meter_rows = area.rows;
    int foot = area.top + area.rows - 1;
    for (int ch = 0; ch < channels; ++ch) {
      int col = 3 + ch * step;
      float v = c.position->vu[ch];
      int level = 0;
      if (v > 0) {
        double db = 20.0 * std::log10(static_cast<double>(v));
        // With 12 rows, v = 0.5 is about -6.02 dB, and 29.98 / 36 * 12 rounds to 10 lit rows.
        // Quieter than -36 dB goes negative, hence the clamp below.
        level = static_cast<int>(std::lround((db + 36.0) / 36.0 * meter_rows));
      }
      if (level > meter_rows) level = meter_rows;
      if (level < 0) level = 0;
      bool muted = c.muted >> ch & 1;
      for (int r = 0; r < meter_rows; ++r) {
        bool lit = r < level && !muted;
        uint8_t attr = lit ? (r >= meter_rows - 1 ? kMeterPeak : kMeterOn) : kMeterOff;
        uint8_t glyph = lit ? 0xDB : 0xFA;
        Put(cells, col, foot - r, glyph, attr);
        if (step == 4) Put(cells, col + 1, foot - r, glyph, attr);
      }
      if (muted) Put(cells, col, foot, 'M', kMutedMark);
    }
  }
};

}  // namespace

std::unique_ptr<View> MakeLevelsView() { return std::make_unique<LevelsView>(); }

}  // namespace dmp
