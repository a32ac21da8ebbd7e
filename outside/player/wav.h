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
  bool Open(const std::string& host_path, int rate, bool eight_bit, std::string& why);
  bool Write(const uint8_t* bytes, size_t count);
  bool Close();

 private:
  std::FILE* file_ = nullptr;
  uint64_t data_bytes_ = 0;
};

}  // namespace dmp
