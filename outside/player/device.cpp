// SPDX-License-Identifier: GPL-2.0-or-later
#include "device.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace dmp {

bool DeviceSink::Open(int rate, bool eight_bit, int buffer_ms, std::string& why) {
  Close();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = SDL_GetError();
    return false;
  }
  sdl_up_ = true;
  rate_ = rate;
  // About 23 ms at any rate: long enough for the sound system's thread to
  // be late now and then, short enough that a key is heard at once.
  samples_ = 256;
  while (samples_ < 4096 && samples_ * 2 * 1000 / rate <= 25) samples_ *= 2;
  size_t frame = eight_bit ? 2 : 4;
  size_t frames = static_cast<size_t>(rate) * static_cast<size_t>(buffer_ms) / 1000;
  size_t least = static_cast<size_t>(samples_) * 4;
  ring_.assign((frames < least ? least : frames) * frame, 0);
  write_ = read_ = 0;
  silence_ = eight_bit ? 0x80 : 0;
  eight_bit_ = eight_bit;
  gain_ = 100;
  paused_ = false;
  return true;
}

bool DeviceSink::Start(std::string& why) {
  if (device_) return true;
  SDL_AudioSpec want{}, have{};
  want.freq = rate_;
  want.format = eight_bit_ ? AUDIO_U8 : AUDIO_S16LSB;
  want.channels = 2;
  want.samples = static_cast<uint16_t>(samples_);
  want.callback = &DeviceSink::Callback;
  want.userdata = this;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    why = SDL_GetError();
    if (why.empty()) why = "none found";
    return false;
  }
  SDL_PauseAudioDevice(device_, paused_ ? 1 : 0);
  return true;
}

void DeviceSink::Close() {
  if (device_) SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (sdl_up_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  sdl_up_ = false;
}

size_t DeviceSink::Free() const {
  return ring_.size() - static_cast<size_t>(Written() - Consumed());
}

size_t DeviceSink::Write(const uint8_t* bytes, size_t count) {
  size_t n = count < Free() ? count : Free();
  uint64_t w = write_.load(std::memory_order_relaxed);
  for (size_t done = 0; done < n;) {
    size_t at = static_cast<size_t>((w + done) % ring_.size());
    size_t run = ring_.size() - at < n - done ? ring_.size() - at : n - done;
    std::memcpy(ring_.data() + at, bytes + done, run);
    done += run;
  }
  write_.store(w + n, std::memory_order_release);
  return n;
}

void DeviceSink::Flush() {
  if (device_) SDL_LockAudioDevice(device_);
  read_.store(write_.load(std::memory_order_relaxed), std::memory_order_release);
  if (device_) SDL_UnlockAudioDevice(device_);
}

bool DeviceSink::TruncateTo(uint64_t at) {
  if (!sdl_up_) return false;
  if (device_) SDL_LockAudioDevice(device_);
  bool ok = read_.load(std::memory_order_relaxed) <= at && at <= write_.load(std::memory_order_relaxed);
  if (ok) write_.store(at, std::memory_order_release);
  if (device_) SDL_UnlockAudioDevice(device_);
  return ok;
}

bool DeviceSink::Lost() const {
  return device_ && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
}

void DeviceSink::Pause(bool on) {
  paused_ = on;
  if (device_) SDL_PauseAudioDevice(device_, on ? 1 : 0);
}

void DeviceSink::Abandon() {
  if (device_) SDL_PauseAudioDevice(device_, 1);
  device_ = 0;
  sdl_up_ = false;
}

void DeviceSink::Callback(void* self_ptr, uint8_t* stream, int len) {
  static_cast<DeviceSink*>(self_ptr)->Fill(stream, len);
}

void DeviceSink::Fill(uint8_t* stream, int len) {
  DeviceSink* self = this;
  uint64_t r = self->read_.load(std::memory_order_relaxed);
  uint64_t w = self->write_.load(std::memory_order_acquire);
  size_t want = static_cast<size_t>(len);
  size_t avail = static_cast<size_t>(w - r);
  size_t n = want < avail ? want : avail;
  size_t size = self->ring_.size();
  for (size_t done = 0; done < n;) {
    size_t at = static_cast<size_t>((r + done) % size);
    size_t run = size - at < n - done ? size - at : n - done;
    std::memcpy(stream + done, self->ring_.data() + at, run);
    done += run;
  }
  if (n < want) std::memset(stream + n, self->silence_, want - n);
  self->read_.store(r + n, std::memory_order_release);
  int gain = gain_.load(std::memory_order_relaxed);
  if (gain == 100) return;
  // Applied here, behind the buffer, so that a change is heard at once.
  int64_t g = static_cast<int64_t>(gain) * 65536 / 100;
  if (eight_bit_) {
    for (size_t i = 0; i < n; ++i) {
      int64_t v = ((static_cast<int64_t>(stream[i]) - 128) * g) >> 16;
      stream[i] = static_cast<uint8_t>(std::clamp<int64_t>(v, -128, 127) + 128);
    }
  } else {
    for (size_t i = 0; i + 1 < n; i += 2) {
      auto s = static_cast<int16_t>(stream[i] | stream[i + 1] << 8);
      int64_t v = std::clamp<int64_t>((static_cast<int64_t>(s) * g) >> 16, -32768, 32767);
      stream[i] = static_cast<uint8_t>(v & 0xFF);
      stream[i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    }
  }
}

}  // namespace dmp
