// SPDX-License-Identifier: GPL-2.0-or-later
// The sound device through SDL2. The decoder writes into a ring buffer that
// is allocated once; the device's callback only copies out of it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace dmp {

class DeviceSink {
 public:
  ~DeviceSink() { Close(); }
  // False with SDL's reason when there is no sound system to play on. The
  // device itself is opened by Start: once it runs it takes sound or
  // silence, and silence taken before the first sound delays it.
  bool Open(int rate, bool eight_bit, int buffer_ms, std::string& why);
  // Opens the device, to play what the ring holds at once; false with
  // SDL's reason when there is none.
  bool Start(std::string& why);
  bool started() const { return device_ != 0; }
  void Close();

  size_t Free() const;  // bytes that can be written now
  size_t Capacity() const { return ring_.size(); }
  size_t Write(const uint8_t* bytes, size_t count);
  void Flush();  // drops what is buffered
  // Drops what was written after byte `at`; false when the device has
  // already taken more than that.
  bool TruncateTo(uint64_t at);
  void Pause(bool on);
  uint64_t Consumed() const { return read_.load(std::memory_order_acquire); }
  uint64_t Written() const { return write_.load(std::memory_order_relaxed); }
  bool Drained() const { return Consumed() >= Written(); }
  // True once the sound system has let the device go (a sound server that
  // died): nothing written is heard any more.
  bool Lost() const;
  // The gain laid on what the device takes from now on, buffered sound
  // included, in percent; 100 passes the bytes as they are.
  void SetGain(int percent) { gain_.store(percent, std::memory_order_relaxed); }
  // What the device's callback does: the next `len` bytes for the device.
  void Fill(uint8_t* stream, int len);
  // Leaves the device to the end of the process: a program about to end
  // does not wait for the sound system to close it.
  void Abandon();

 private:
  static void Callback(void* self, uint8_t* stream, int len);

  uint32_t device_ = 0;
  bool sdl_up_ = false;
  bool paused_ = false;
  int rate_ = 0;
  int samples_ = 0;
  uint8_t silence_ = 0;
  bool eight_bit_ = false;
  std::atomic<int> gain_{100};
  std::vector<uint8_t> ring_;
  std::atomic<uint64_t> write_{0}, read_{0};
};

}  // namespace dmp
