// SPDX-License-Identifier: GPL-2.0-or-later
// What is heard, by frequency: a Hann-windowed FFT of the last frames of the
// output, left and right, gathered into bands on a log scale, and the peak
// level of each side.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

struct kiss_fftr_state;

namespace dmp {

// Levels in dB against a full-scale sine; kSpectrumFloorDb at most quiet.
constexpr float kSpectrumFloorDb = -90.0f;

struct SpectrumBands {
  std::vector<float> left, right;  // one level per band, lowest band first
  float peak_left_db = kSpectrumFloorDb, peak_right_db = kSpectrumFloorDb;
};

class Spectrum {
 public:
  // `size` frames a transform, a power of two.
  explicit Spectrum(int size = 2048);
  ~Spectrum();
  Spectrum(const Spectrum&) = delete;
  Spectrum& operator=(const Spectrum&) = delete;

  int size() const { return size_; }
  // `frames` interleaved stereo frames at `rate`, the newest last; only the
  // last size() count, and fewer are taken as silence before them.
  void Analyse(const int16_t* stereo, int frames, int rate, int bands, SpectrumBands& out);

 private:
  void Transform(const int16_t* stereo, int frames, int side);

  int size_;
  kiss_fftr_state* fft_ = nullptr;
  struct Bins;
  std::unique_ptr<Bins> bins_;
  std::vector<float> window_, in_, power_;
  // The bins each band takes, for the rate and band count last asked.
  std::vector<std::pair<int, int>> ranges_;
  int ranges_rate_ = 0, ranges_bands_ = -1;
};

// Band edges in Hz: `bands` + 1 of them, from 30 Hz up to 16 kHz or the
// rate's half, whichever is lower, each band the same ratio wide.
std::vector<double> BandEdges(int bands, int rate);
// The loudest band, the lowest of equals; -1 when there are none.
int PeakBand(const std::vector<float>& levels);
// A level's height in half rows out of `half_rows`, from `floor_db` at the
// foot to 0 dB at the top.
int HalfRows(float db, float floor_db, int half_rows);

}  // namespace dmp
