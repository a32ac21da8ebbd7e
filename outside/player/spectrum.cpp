// SPDX-License-Identifier: GPL-2.0-or-later
#include "spectrum.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>

namespace dmp {

// Turns the newest stereo samples into band levels and side peaks in dB. The constructor allocates
// the FFT state and sizes every buffer once, so Analyse makes one Transform call per side over
// shared scratch: in_ feeds the FFT, and power_ holds the squared result until the next side
// overwrites it. Analyse then reads power_ through bin ranges cached from BandEdges. The free
// functions keep no state.
struct Spectrum::Bins {
  std::vector<kiss_fft_cpx> out;
};

namespace {

constexpr double kLowestHz = 30.0, kHighestHz = 16000.0;
constexpr double kPi = 3.14159265358979323846;

float Db(double amplitude) {
  if (amplitude <= 0) return kSpectrumFloorDb;
  return std::max(kSpectrumFloorDb, static_cast<float>(20.0 * std::log10(amplitude)));
}

}  // namespace

Spectrum::Spectrum(int size) : size_(size) {
  // The 0 asks for a forward transform; with no memory passed in, kiss_fftr allocates the state
  // itself, which the destructor frees.
  fft_ = kiss_fftr_alloc(size_, 0, nullptr, nullptr);
  window_.resize(static_cast<size_t>(size_));
  for (int i = 0; i < size_; ++i)
    window_[static_cast<size_t>(i)] =
        static_cast<float>(0.5 - 0.5 * std::cos(2.0 * kPi * i / (size_ - 1)));
  in_.resize(static_cast<size_t>(size_));
  power_.resize(static_cast<size_t>(size_ / 2 + 1));
  bins_ = std::make_unique<Bins>();
  bins_->out.resize(power_.size());
}

Spectrum::~Spectrum() {
  kiss_fftr_free(fft_);
}

void Spectrum::Transform(const int16_t* stereo, int frames, int side) {
  int have = std::min(frames, size_);
  const int16_t* from = stereo + 2 * static_cast<ptrdiff_t>(frames - have);
  // With 500 frames and size 2048, pad is 1548: zeros fill the front and the newest frame stays
  // last.
  int pad = size_ - have;
  std::fill(in_.begin(), in_.begin() + pad, 0.0f);
  for (int i = 0; i < have; ++i)
    in_[static_cast<size_t>(pad + i)] =
        from[2 * i + side] / 32768.0f * window_[static_cast<size_t>(pad + i)];
  std::vector<kiss_fft_cpx>& out = bins_->out;
  kiss_fftr(fft_, in_.data(), out.data());
  // A full-scale sine peaks at size/4 through the Hann window.
  double scale = 4.0 / size_;
  for (size_t k = 0; k < out.size(); ++k) {
    double re = out[k].r * scale, im = out[k].i * scale;
    power_[k] = static_cast<float>(re * re + im * im);
  }
}

void Spectrum::Analyse(const int16_t* stereo, int frames, int rate, int bands, SpectrumBands& out) {
  // The ranges depend only on rate, band count and the fixed size, so they are rebuilt only when
  // one of the first two changes.
  if (rate != ranges_rate_ || bands != ranges_bands_) {
    ranges_rate_ = rate;
    ranges_bands_ = bands;
    ranges_.clear();
    std::vector<double> edges = BandEdges(bands, rate);
    double bin_hz = static_cast<double>(rate) / size_;
    for (int b = 0; b < bands; ++b) {
      // The strongest bin in the band; a band narrower than a bin takes the
      // bin its middle falls in, so that the low end has no gaps.
      int lo = static_cast<int>(std::ceil(edges[static_cast<size_t>(b)] / bin_hz));
      // A bin exactly on an edge goes to the upper band, never to both. At 48000 Hz and size 2048
      // a bin is 23.44 Hz: 100 to 200 Hz takes bins 5 to 8, while 30 to 40 Hz gives 2 to 1, which
      // is empty, and falls back to bin 1.
      int hi = static_cast<int>(std::ceil(edges[static_cast<size_t>(b + 1)] / bin_hz)) - 1;
      if (hi < lo)
        lo = hi = static_cast<int>(std::lround(
            std::sqrt(edges[static_cast<size_t>(b)] * edges[static_cast<size_t>(b + 1)]) / bin_hz));
      ranges_.emplace_back(std::clamp(lo, 0, size_ / 2), std::clamp(hi, 0, size_ / 2));
    }
  }
  for (int side = 0; side < 2; ++side) {
    std::vector<float>& levels = side == 0 ? out.left : out.right;
    levels.assign(static_cast<size_t>(std::max(bands, 0)), kSpectrumFloorDb);
    Transform(stereo, frames, side);
    for (int b = 0; b < bands; ++b) {
      float best = 0;
      for (int k = ranges_[static_cast<size_t>(b)].first; k <= ranges_[static_cast<size_t>(b)].second; ++k)
        best = std::max(best, power_[static_cast<size_t>(k)]);
      // Bins are compared as power, so one square root per band gives the amplitude Db expects.
      levels[static_cast<size_t>(b)] = Db(std::sqrt(static_cast<double>(best)));
    }
    // The peak comes from the raw samples, without the window; -32768 becomes 32768 as an int,
    // exactly 0 dB.
    int peak = 0;
    int have = std::min(frames, size_);
    for (int i = frames - have; i < frames; ++i)
      peak = std::max(peak, std::abs(static_cast<int>(stereo[2 * i + side])));
    (side == 0 ? out.peak_left_db : out.peak_right_db) = Db(peak / 32768.0);
  }
}

std::vector<double> BandEdges(int bands, int rate) {
  std::vector<double> edges;
  if (bands <= 0) return edges;
  double top = std::min(kHighestHz, rate / 2.0);
  // Two bands at 44100 Hz give a ratio of about 23.1 and edges at 30, 693 and 16000 Hz.
  double ratio = std::pow(top / kLowestHz, 1.0 / bands);
  for (int b = 0; b <= bands; ++b) edges.push_back(kLowestHz * std::pow(ratio, b));
  return edges;
}

int PeakBand(const std::vector<float>& levels) {
  if (levels.empty()) return -1;
  return static_cast<int>(std::max_element(levels.begin(), levels.end()) - levels.begin());
}

int HalfRows(float db, float floor_db, int half_rows) {
  if (db <= floor_db) return 0;
  if (db >= 0) return half_rows;
  // The floor must be negative: -30 dB over a -90 floor with 12 half rows gives 60 / 90 * 12 = 8.
  return static_cast<int>(std::lround((db - floor_db) / -floor_db * half_rows));
}

}  // namespace dmp
