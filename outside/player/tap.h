// SPDX-License-Identifier: GPL-2.0-or-later
// The last frames sent to the sound device, kept for the views that show
// what is heard (the spectrum), found by their place in the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dmp {

class SoundTap {
 public:
  explicit SoundTap(int frames = 8192) : ring_(static_cast<std::size_t>(frames) * 2) {}

  void Add(const int16_t* stereo, int frames);
  // Frames added so far.
  uint64_t total() const { return total_; }
  // The `count` frames before frame `end` of the stream into `out`
  // (interleaved stereo); those not kept, or not yet added, as silence.
  void Window(uint64_t end, int count, int16_t* out) const;
  void Clear() { total_ = 0; }
  // Forgets what was added after the first `frames`: the device dropped it
  // unheard.
  void TruncateTo(uint64_t frames) {
    if (frames < total_) total_ = frames;
  }

 private:
  std::vector<int16_t> ring_;
  uint64_t total_ = 0;
};

}  // namespace dmp
