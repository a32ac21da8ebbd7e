// SPDX-License-Identifier: GPL-2.0-or-later
// The WAV sink: PCM frames into a file, the header's sizes put right when it
// is closed (saturating where a RIFF size cannot hold the length).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace dmp {

class WavWriter {
 public:
  ~WavWriter() { Close(); }
  // A plain file is made, or cut and written in place when it is the user's
  // own with one link; a FIFO, a device or "-" (standard output, the
  // player's own lines going to standard error then) is written as a
  // stream, its header's sizes the largest, never cut. No link of another
  // user's is followed on the way.
  bool Open(const std::string& host_path, int rate, bool eight_bit, std::string& why);
  bool Write(const uint8_t* bytes, size_t count);
  bool Close();

 private:
  std::FILE* file_ = nullptr;
  bool stream_ = false;
  uint64_t data_bytes_ = 0;
};

}  // namespace dmp
