// SPDX-License-Identifier: GPL-2.0-or-later
// The sound device: a PulseAudio server spoken to directly when one
// answers (and SDL_AUDIODRIVER names no other way), else whatever SDL2
// finds (loaded only then). The decoder writes into a ring buffer that is allocated once; the
// sound system's thread only copies out of it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pulse_output.h"

namespace dmp {

struct SdlAudio;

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
  // Open and Start again after the device was lost; false while it is not
  // back. A sound server that went away is asked again in the background:
  // this never waits for its answer.
  bool Reopen(int rate, bool eight_bit, int buffer_ms, std::string& why);
  bool started() const { return device_ != 0 || on_pulse_; }
  // True when a device about to start may lose the first milliseconds of
  // what it is given (a sound server behind SDL starts a stream over what
  // it has mixed); the player's own stream plays silence from its start.
  bool LosesStart() const { return !pulse_; }
  // True when the sound goes to a PulseAudio server directly.
  bool on_pulse() const { return on_pulse_; }
  void Close();

  size_t Free() const;  // bytes that can be written now
  size_t Capacity() const { return ring_.size(); }
  // The most the sound system holds beyond the ring, not yet heard.
  size_t Held() const;
  // How long the ring can go without being filled, in milliseconds.
  double RefillDueMs() const;
  size_t Write(const uint8_t* bytes, size_t count);
  // After writing: the sound server takes what it asked for and waits on.
  void Kick();
  void Flush();  // drops what is buffered
  // The first byte that can still be dropped and written again: what the
  // device has not taken, or what a sound server has not yet played.
  uint64_t Replaceable();
  // Drops what was written after byte `at`; false when that can no longer
  // be done.
  bool TruncateTo(uint64_t at);
  void Pause(bool on);
  // The byte being heard now.
  uint64_t Consumed() const;
  // The bytes the sound system has taken out of the ring.
  uint64_t Taken() const { return read_.load(std::memory_order_acquire); }
  uint64_t Written() const { return write_.load(std::memory_order_relaxed); }
  // True once everything written has been played out.
  bool Drained();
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
  void BeginPulse(int rate, bool eight_bit);
  bool StartPulse(std::string& why);
  bool InitSdl(std::string& why);
  bool StartSdl(std::string& why);
  // The ring and what goes with it, for a device about to start.
  void Prepare(int rate, bool eight_bit, int buffer_ms);
  // Up to `max` bytes out of the ring into `out`, the gain laid on them.
  size_t Take(uint8_t* out, size_t max);
  size_t frame() const { return eight_bit_ ? 2 : 4; }

  const SdlAudio* sdl_ = nullptr;  // loaded when SDL is first asked
  uint32_t device_ = 0;
  bool sdl_up_ = false;
  std::unique_ptr<PulseOutput> pulse_;
  bool on_pulse_ = false;
  bool lost_pulse_ = false;  // the server went away and is asked again
  uint64_t base_ = 0;         // the ring's byte that is the stream's first
  uint64_t replaceable_ = 0;  // what Replaceable last answered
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
