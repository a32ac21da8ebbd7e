// SPDX-License-Identifier: GPL-2.0-or-later
#include "tap.h"

#include <algorithm>

namespace dmp {

// Stream frame n lives in slot n % size, so Add overwrites the oldest frames and Window finds the
// same slot from the frame number alone. total_ is both the next frame to write and the end of
// what can be read.
void SoundTap::Add(const int16_t* stereo, int frames) {
  uint64_t size = ring_.size() / 2;
  if (size == 0) return;
  // In at most two runs: to the ring's end, and on from its start.
  for (int done = 0; done < frames;) {
    std::size_t at = static_cast<std::size_t>((total_ + static_cast<uint64_t>(done)) % size);
    int run = std::min(frames - done, static_cast<int>(size - at));
    std::copy(stereo + 2 * done, stereo + 2 * (done + run),
              ring_.begin() + static_cast<std::ptrdiff_t>(at * 2));
    done += run;
  }
  total_ += static_cast<uint64_t>(frames > 0 ? frames : 0);
}

void SoundTap::Window(uint64_t end, int count, int16_t* out) const {
  uint64_t size = ring_.size() / 2;
  uint64_t oldest = total_ > size ? total_ - size : 0;
  for (int i = 0; i < count; ++i) {
    // This wraps when end is below count - i, as for end 2 and count 5, so kept tests that first.
    uint64_t frame = end - static_cast<uint64_t>(count - i);
    bool kept = end >= static_cast<uint64_t>(count - i) && frame >= oldest && frame < total_;
    std::size_t at = kept ? static_cast<std::size_t>(frame % size) * 2 : 0;
    out[2 * i] = kept ? ring_[at] : 0;
    out[2 * i + 1] = kept ? ring_[at + 1] : 0;
  }
}

}  // namespace dmp
