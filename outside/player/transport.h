// SPDX-License-Identifier: GPL-2.0-or-later
// The transport: the decoder of the module playing, the sink it plays into
// (the sound device, or the WAV file when DMP_WAV names one), and every key
// that changes the sound.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "decoder.h"
#include "device.h"
#include "keys.h"
#include "settings.h"
#include "tap.h"
#include "wav.h"

namespace dmp {

// How the play of one module ended, and so what comes next.
enum class Ended { kNext, kPrevious, kQuit, kFailed, kNextSubsong, kPreviousSubsong, kDeviceLost,
                   kNoDevice };

class Transport {
 public:
  // Between the blocks on the device: true ends the module as `ended` says.
  using Between = std::function<bool(Ended& ended)>;

  // The WAV file at `wav_path`, or the device when it is empty; false with
  // the reason when it cannot be opened.
  bool Open(const Settings& settings, const std::string& wav_path, std::string& why);
  bool to_wav() const { return to_wav_; }
  // False with the reason when libopenmpt cannot read the module.
  bool Load(const std::vector<uint8_t>& bytes, int subsong, std::string& why);
  // Null while no module is loaded.
  Decoder* decoder() { return decoder_.get(); }
  const Decoder* decoder() const { return decoder_.get(); }
  void Unload() { decoder_.reset(); }

  // Plays the loaded module to its end, or until `between` ends it.
  Ended Play(const Between& between);
  // Why the device could not be opened, after Play ended with kNoDevice.
  const std::string& why() const { return why_; }
  // Opens the device again after it was lost; false with the reason.
  bool Reopen(std::string& why);
  // True once the device has played out all it was given.
  bool drained() { return to_wav_ || device_.Lost() || device_.Drained(); }
  // How long what was given and is not yet heard lasts, in milliseconds.
  double UnheardMs() const {
    if (to_wav_ || settings_.rate <= 0) return 0;
    uint64_t written = device_.Written(), heard = device_.Consumed();
    return written > heard ? static_cast<double>(written - heard) * 1000 /
                                 FrameBytes(settings_.eight_bit) / settings_.rate
                           : 0;
  }
  // How long the ring can go without being filled again, in milliseconds.
  double RefillDueMs() const;
  // The sound keys: pause, volume, mute and solo, seeking, tempo, pitch,
  // loop, restart. Each is heard at once, whatever the buffer holds: the
  // sound queued behind the key is dropped and decoded again. `selected` is
  // the channel the channel keys act on. False when `command` is none of
  // them.
  bool Command(dmp::Command command, uint16_t bios_key, int selected);
  bool paused() const { return paused_; }
  int volume() const { return volume_; }
  // What the listener hears now: behind the decoder by the buffer.
  const Position& heard() const { return heard_; }
  double played_seconds() const { return played_seconds_; }
  // What was sent to the device, and the frame of it heard now.
  const SoundTap* tap() const { return to_wav_ ? nullptr : &tap_; }
  uint64_t heard_frame() const {
    return static_cast<uint64_t>(device_.Consumed() / static_cast<uint64_t>(FrameBytes(settings_.eight_bit)));
  }
  int rate() const { return settings_.rate; }
  double music_seconds() const { return music_seconds_; }
  // False when the WAV file could not be finished.
  bool FinishWav() { return !to_wav_ || wav_.Close(); }
  // Leaves the device to the end of the process: a program about to end
  // does not wait for the sound system to close it.
  void Abandon() { device_.Abandon(); }
  void Close() {
    decoder_.reset();
    device_.Close();
  }

 private:
  Ended PlayToWav(const Between& between);
  Ended PlayToDevice(const Between& between);
  // Drops what the device has not yet taken beyond the next block, and sets
  // the decoder back to the end of that block.
  void SetBack();

  // The decoder's place after each block in the ring, so that what the
  // listener hears can be shown and the decoder set back to it.
  struct Snap {
    uint64_t at;  // the device's byte count at the block's end
    Position position;
    Decoder::Mark mark;
  };
  std::vector<Snap> snaps_;
  size_t snap_count_ = 0;

  Settings settings_;
  std::string why_;
  std::unique_ptr<Decoder> decoder_;
  WavWriter wav_;
  DeviceSink device_;
  bool to_wav_ = false;
  bool paused_ = false;
  int volume_ = 100;
  int decode_volume_ = 100;  // what libopenmpt applies; the device applies the rest
  Position heard_;
  SoundTap tap_{0};
  double played_seconds_ = 0;
  double music_seconds_ = 0;
};

}  // namespace dmp
