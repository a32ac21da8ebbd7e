// SPDX-License-Identifier: GPL-2.0-or-later
// What is heard by frequency, left and right side by side: a band a
// column on a log scale from 30 Hz, in half rows from -60 dB at the foot to
// full scale at the top, and above them the peak level of each side.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "page.h"
#include "spectrum.h"
#include "tap.h"
#include "view.h"

namespace dmp {
namespace {

constexpr int kBands = 38;
constexpr float kFloorDb = -60.0f;
constexpr int kMeter = 26;

uint8_t Colour(int half, int halves) {
  if (half >= halves * 5 / 6) return 0x1C;
  if (half >= halves * 3 / 5) return 0x1E;
  return 0x1A;
}

// A side's peak: shaded blocks out of kMeter for -60 dB to 0, and the figure.
void Peak(uint16_t* cells, int col, int row, const char* side, float db) {
  Text(cells, col, row, side, kLabel, 2);
  int lit = HalfRows(db, kFloorDb, kMeter);
  for (int i = 0; i < kMeter; ++i)
    Put(cells, col + 2 + i, row, i < lit ? 0xDB : 0xB0, i < lit ? Colour(i, kMeter) : 0x17);
  char figure[16];
  if (db <= kSpectrumFloorDb)
    std::snprintf(figure, sizeof figure, "  -inf dB");
  else
    std::snprintf(figure, sizeof figure, "%6.1f dB", static_cast<double>(db));
  Text(cells, col + 3 + kMeter, row, figure, kWindow, 9);
}

class SpectrumView : public View {
 public:
  void Draw(uint16_t* cells, const ViewContext& c, ViewArea area) override {
    for (int r = area.top; r < area.top + area.rows; ++r)
      for (int col = 1; col < 79; ++col) Put(cells, col, r, ' ', kWindow);
    SpectrumBands& bands = bands_;
    if (c.tap && c.rate > 0) {
      // Nothing new heard (paused, or drawn again at once): the same sound.
      Heard now{c.heard_frame, c.tap->total(), c.rate};
      if (now != analysed_) {
        analysed_ = now;
        frames_.resize(static_cast<size_t>(spectrum_.size()) * 2);
        c.tap->Window(c.heard_frame, spectrum_.size(), frames_.data());
        spectrum_.Analyse(frames_.data(), spectrum_.size(), c.rate, kBands, bands);
      }
    } else {
      analysed_ = Heard{};
      bands.left.assign(kBands, kSpectrumFloorDb);
      bands.right.assign(kBands, kSpectrumFloorDb);
    }
    Peak(cells, 1, area.top, "L", bands.peak_left_db);
    Peak(cells, 41, area.top, "R", bands.peak_right_db);
    int rows = area.rows - 1, halves = rows * 2, foot = area.top + area.rows - 1;
    for (int side = 0; side < 2; ++side) {
      const std::vector<float>& levels = side == 0 ? bands.left : bands.right;
      int left = side == 0 ? 2 : 41;
      for (int b = 0; b < kBands; ++b) {
        int h = HalfRows(levels[static_cast<size_t>(b)], kFloorDb, halves);
        for (int r = 0; r < rows; ++r) {
          int lit = std::clamp(h - 2 * r, 0, 2);
          if (lit)
            Put(cells, left + b, foot - r, lit == 2 ? 0xDB : 0xDC, Colour(2 * r + lit - 1, halves));
        }
      }
    }
  }

 private:
  struct Heard {
    uint64_t frame = 0, added = 0;
    int rate = 0;
    bool operator!=(const Heard& o) const { return frame != o.frame || added != o.added || rate != o.rate; }
  };
  Spectrum spectrum_{2048};
  std::vector<int16_t> frames_;
  SpectrumBands bands_;
  Heard analysed_;
};

}  // namespace

std::unique_ptr<View> MakeSpectrumView() {
  return std::make_unique<SpectrumView>();
}

}  // namespace dmp
