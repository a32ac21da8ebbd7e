// SPDX-License-Identifier: GPL-2.0-or-later
#include "device.h"

#include "sdl_audio.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace dmp {
namespace {

// The first sound and what a key changes are written this far ahead of
// where the server has read to, for the time the bytes take to reach it.
// Bytes that arrive behind it are not lost on PulseAudio, which mixes again
// what it has not yet played; each millisecond more is one more before the
// first sound is heard.
constexpr int kRewriteMarginMs = 1;

}  // namespace

bool DeviceSink::Open(int rate, bool eight_bit, int buffer_ms, std::string& why) {
  Close();
  lost_pulse_ = false;
  // Connecting goes on while the module is read; SDL is asked only when
  // no server answers, or when SDL_AUDIODRIVER names its way.
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  if (!driver || !*driver) BeginPulse(rate, eight_bit);
  if (!pulse_ && !InitSdl(why)) return false;
  Prepare(rate, eight_bit, buffer_ms);
  return true;
}

bool DeviceSink::Reopen(int rate, bool eight_bit, int buffer_ms, std::string& why) {
  if (!lost_pulse_ && !(on_pulse_ && pulse_->Lost()))
    return Open(rate, eight_bit, buffer_ms, why) && Start(why);
  // A server that went away is asked again without waiting for its
  // answer, so that keys act meanwhile; the answer is taken next time.
  lost_pulse_ = true;
  if (!pulse_ || on_pulse_) {
    Close();
    Prepare(rate, eight_bit, buffer_ms);
    BeginPulse(rate, eight_bit);
  }
  if (!pulse_->Settled()) {
    why = "the sound server has not answered yet";
    return false;
  }
  if (!StartPulse(why)) return false;
  lost_pulse_ = false;
  return true;
}

void DeviceSink::BeginPulse(int rate, bool eight_bit) {
  pulse_ = std::make_unique<PulseOutput>();
  pulse_->Connect(rate, eight_bit);
}

bool DeviceSink::InitSdl(std::string& why) {
  sdl_ = LoadSdlAudio(why);
  if (!sdl_) return false;
  if (sdl_->InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = sdl_->GetError();
    return false;
  }
  sdl_up_ = true;
  return true;
}

void DeviceSink::Prepare(int rate, bool eight_bit, int buffer_ms) {
  rate_ = rate;
  // About 23 ms at any rate: long enough for the sound system's thread to
  // be late now and then, short enough that a key is heard at once.
  samples_ = 256;
  while (samples_ < 4096 && samples_ * 2 * 1000 / rate <= 25) samples_ *= 2;
  eight_bit_ = eight_bit;
  size_t frames = static_cast<size_t>(rate) * static_cast<size_t>(buffer_ms) / 1000;
  size_t least = static_cast<size_t>(samples_) * 4;
  ring_.assign((frames < least ? least : frames) * frame(), 0);
  write_ = read_ = 0;
  base_ = replaceable_ = 0;
  silence_ = eight_bit ? 0x80 : 0;
  gain_ = 100;
  paused_ = false;
}

bool DeviceSink::Start(std::string& why) {
  if (started()) return true;
  if (pulse_) {
    if (StartPulse(why)) return true;
    if (!InitSdl(why)) return false;
  }
  return StartSdl(why);
}

bool DeviceSink::StartPulse(std::string& why) {
  size_t margin = static_cast<size_t>(rate_ * kRewriteMarginMs / 1000) * frame();
  if (!pulse_->Open([this](uint8_t* out, size_t max) { return Take(out, max); }, margin, why)) {
    pulse_.reset();
    return false;
  }
  base_ = read_.load(std::memory_order_relaxed);
  on_pulse_ = true;
  if (paused_) pulse_->Pause(true);
  pulse_->Kick();
  return true;
}

bool DeviceSink::StartSdl(std::string& why) {
  SDL_AudioSpec want{}, have{};
  want.freq = rate_;
  want.format = eight_bit_ ? AUDIO_U8 : AUDIO_S16LSB;
  want.channels = 2;
  want.samples = static_cast<uint16_t>(samples_);
  want.callback = &DeviceSink::Callback;
  want.userdata = this;
  device_ = sdl_->OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    why = sdl_->GetError();
    if (why.empty()) why = "none found";
    return false;
  }
  sdl_->PauseAudioDevice(device_, paused_ ? 1 : 0);
  return true;
}

void DeviceSink::Close() {
  pulse_.reset();
  on_pulse_ = false;
  if (device_) sdl_->CloseAudioDevice(device_);
  device_ = 0;
  if (sdl_up_) sdl_->QuitSubSystem(SDL_INIT_AUDIO);
  sdl_up_ = false;
}

size_t DeviceSink::Free() const { return ring_.size() - static_cast<size_t>(Written() - Taken()); }

double DeviceSink::RefillDueMs() const {
  // A sound server holds its own queue: what it asked for is given at
  // least this often, out of a ring kept full.
  if (on_pulse_) return Free() > ring_.size() / 2 ? 0 : PulseOutput::kRefillMs;
  // Half the ring, so that a late waking still finds plenty.
  double pending = static_cast<double>(Written() - Taken());
  double half = static_cast<double>(ring_.size()) / 2;
  double bytes_per_ms = rate_ * static_cast<double>(frame()) / 1000.0;
  return pending <= half ? 0 : (pending - half) / bytes_per_ms;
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

size_t DeviceSink::Held() const {
  // A server's queue, and what it asks for beyond it; SDL's one buffer.
  if (pulse_) return static_cast<size_t>(rate_) * static_cast<size_t>(PulseOutput::kHeldMs) / 1000 * frame();
  return static_cast<size_t>(samples_) * frame();
}

void DeviceSink::Kick() {
  if (on_pulse_) pulse_->Kick();
}

void DeviceSink::Flush() {
  if (on_pulse_) {
    TruncateTo(std::min(Replaceable(), Written()));
    return;
  }
  if (device_) sdl_->LockAudioDevice(device_);
  read_.store(write_.load(std::memory_order_relaxed), std::memory_order_release);
  if (device_) sdl_->UnlockAudioDevice(device_);
}

uint64_t DeviceSink::Replaceable() {
  if (!on_pulse_) return Taken();
  size_t margin = static_cast<size_t>(rate_ * kRewriteMarginMs / 1000) * frame();
  replaceable_ = base_ + pulse_->Replaceable(margin);
  return replaceable_;
}

bool DeviceSink::TruncateTo(uint64_t at) {
  if (on_pulse_) {
    uint64_t read = read_.load(std::memory_order_relaxed);
    if (at < replaceable_ || at > write_.load(std::memory_order_relaxed)) return false;
    if (at < read) {
      pulse_->RewriteFrom(at - base_);
      read_.store(at, std::memory_order_release);
    }
    write_.store(at, std::memory_order_release);
    return true;
  }
  if (!sdl_up_) return false;
  if (device_) sdl_->LockAudioDevice(device_);
  bool ok = read_.load(std::memory_order_relaxed) <= at && at <= write_.load(std::memory_order_relaxed);
  if (ok) write_.store(at, std::memory_order_release);
  if (device_) sdl_->UnlockAudioDevice(device_);
  return ok;
}

uint64_t DeviceSink::Consumed() const {
  if (!on_pulse_) return Taken();
  return std::min(base_ + pulse_->Heard(), Written());
}

bool DeviceSink::Drained() {
  if (!on_pulse_) return Consumed() >= Written();
  if (Taken() < Written()) {
    pulse_->Kick();
    return false;
  }
  return pulse_->Drained();
}

bool DeviceSink::Lost() const {
  if (on_pulse_) return pulse_->Lost();
  return device_ && sdl_->GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
}

void DeviceSink::Pause(bool on) {
  paused_ = on;
  if (on_pulse_) pulse_->Pause(on);
  if (device_) sdl_->PauseAudioDevice(device_, on ? 1 : 0);
}

void DeviceSink::Abandon() {
  if (pulse_) pulse_->Abandon();  // what it holds goes with the process
  pulse_.reset();
  on_pulse_ = false;
  if (device_) sdl_->PauseAudioDevice(device_, 1);
  device_ = 0;
  sdl_up_ = false;
}

void DeviceSink::Callback(void* self_ptr, uint8_t* stream, int len) {
  static_cast<DeviceSink*>(self_ptr)->Fill(stream, len);
}

void DeviceSink::Fill(uint8_t* stream, int len) {
  size_t want = static_cast<size_t>(len);
  size_t n = Take(stream, want);
  if (n < want) std::memset(stream + n, silence_, want - n);
}

size_t DeviceSink::Take(uint8_t* stream, size_t want) {
  uint64_t r = read_.load(std::memory_order_relaxed);
  uint64_t w = write_.load(std::memory_order_acquire);
  size_t avail = static_cast<size_t>(w - r);
  size_t n = want < avail ? want : avail;
  size_t size = ring_.size();
  for (size_t done = 0; done < n;) {
    size_t at = static_cast<size_t>((r + done) % size);
    size_t run = size - at < n - done ? size - at : n - done;
    std::memcpy(stream + done, ring_.data() + at, run);
    done += run;
  }
  read_.store(r + n, std::memory_order_release);
  int gain = gain_.load(std::memory_order_relaxed);
  if (gain == 100) return n;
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
  return n;
}

}  // namespace dmp
