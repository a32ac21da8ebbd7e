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
  if (count <= 0) return;
  std::fill(out, out + 2 * count, static_cast<int16_t>(0));
  if (size == 0) return;
  // What is kept of [end - count, end), copied in at most two runs.
  uint64_t first = end > static_cast<uint64_t>(count) ? end - static_cast<uint64_t>(count) : 0;
  uint64_t from = std::max(first, total_ > size ? total_ - size : 0);
  uint64_t to = std::min(end, total_);
  for (uint64_t frame = from; frame < to;) {
    std::size_t at = static_cast<std::size_t>(frame % size);
    uint64_t run = std::min(to - frame, size - at);
    std::copy(ring_.begin() + static_cast<std::ptrdiff_t>(at * 2),
              ring_.begin() + static_cast<std::ptrdiff_t>((at + run) * 2),
              out + 2 * (static_cast<uint64_t>(count) - (end - frame)));
    frame += run;
  }
}

}  // namespace dmp
