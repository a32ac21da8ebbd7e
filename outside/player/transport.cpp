// SPDX-License-Identifier: GPL-2.0-or-later
#include "transport.h"

#include <algorithm>
#include <array>

namespace dmp {
namespace {

constexpr int kDeviceChunk = 512;
constexpr int kWavChunk = 4096;
constexpr double kSeekSeconds = 5;
constexpr int kTempoStep = 5;  // percent

}  // namespace

bool Transport::Open(const Settings& settings, const std::string& wav_path, std::string& why) {
  settings_ = settings;
  volume_ = settings.volume;
  to_wav_ = !wav_path.empty();
  if (to_wav_) {
    if (!wav_.Open(wav_path, settings.rate, settings.eight_bit, why)) return false;
  } else if (!device_.Open(settings.rate, settings.eight_bit, settings.buffer_ms, why)) {
    return false;
  } else {
    // All the device holds, and a spectrum's worth heard before it.
    tap_ = SoundTap(static_cast<int>((device_.Capacity() + device_.Held()) /
                                     static_cast<size_t>(FrameBytes(settings.eight_bit))) +
                    4096);
  }
  // On the device libopenmpt renders at the switch's volume and the volume
  // keys act behind the buffer.
  decode_volume_ = settings.volume > 0 ? settings.volume : 100;
  if (!to_wav_ && settings.volume == 0) device_.SetGain(0);
  return true;
}

bool Transport::Reopen(std::string& why) {
  if (!device_.Reopen(settings_.rate, settings_.eight_bit, settings_.buffer_ms, why)) return false;
  device_.SetGain(volume_ * 100 / decode_volume_);
  if (paused_) device_.Pause(true);
  return true;
}

bool Transport::Load(const std::vector<uint8_t>& bytes, int subsong, std::string& why) {
  decoder_ = std::make_unique<Decoder>();
  Settings s = settings_;
  if (!to_wav_) s.volume = decode_volume_;
  if (!decoder_->Load(bytes, s, subsong, why)) {
    decoder_.reset();
    return false;
  }
  heard_ = Position{};
  played_seconds_ = 0;
  return true;
}

Ended Transport::Play(const Between& between) {
  return to_wav_ ? PlayToWav(between) : PlayToDevice(between);
}

Ended Transport::PlayToWav(const Between&) {
  std::vector<int16_t> buf(kWavChunk * 2);
  std::vector<uint8_t> out(kWavChunk * 4);
  int fb = FrameBytes(settings_.eight_bit);
  for (;;) {
    int n = decoder_->Render(buf.data(), kWavChunk);
    if (n <= 0) return Ended::kNext;
    ConvertFrames(buf.data(), n, settings_.eight_bit, out.data());
    if (!wav_.Write(out.data(), static_cast<size_t>(n * fb))) return Ended::kFailed;
  }
}

Ended Transport::PlayToDevice(const Between& between) {
  Decoder& decoder = *decoder_;
  std::array<int16_t, kDeviceChunk * 2> buf;
  std::array<uint8_t, kDeviceChunk * 4> out;
  int fb = FrameBytes(settings_.eight_bit);
  size_t chunk_bytes = static_cast<size_t>(kDeviceChunk * fb);
  // One place per block the ring and the sound system can hold, so that
  // the one being heard is still among them however large the buffer.
  snaps_.assign((device_.Capacity() + device_.Held()) / chunk_bytes + 2, Snap{});
  snap_count_ = 0;
  uint64_t start = device_.Written();
  // The device is opened once the ring holds a few of its own buffers: it
  // takes the first sound with its first callback, not after the silence
  // it would have played while the module was loaded and decoded.
  size_t first = std::min(device_.Capacity(), chunk_bytes * 4);
  if (!device_.started() && device_.LosesStart()) {
    // What is lost is silence, so that the first note is heard whole.
    std::vector<uint8_t> lead(static_cast<size_t>(settings_.rate / 100 * fb), settings_.eight_bit ? 0x80 : 0);
    device_.Write(lead.data(), lead.size());
  }
  int refills = 0;  // fills without a waking in between
  for (;;) {
    while (!paused_ && device_.Free() >= chunk_bytes) {
      if (!device_.started() && device_.Written() - start >= first) break;
      int n = decoder.Render(buf.data(), kDeviceChunk);
      if (n <= 0) {
        // The next module follows without a gap.
        return device_.started() || device_.Start(why_) ? Ended::kNext : Ended::kNoDevice;
      }
      ConvertFrames(buf.data(), n, settings_.eight_bit, out.data());
      music_seconds_ += static_cast<double>(n) / settings_.rate;
      device_.Write(out.data(), static_cast<size_t>(n * fb));
      tap_.Add(buf.data(), n);
      snaps_[snap_count_++ % snaps_.size()] = Snap{device_.Written(), decoder.position(), decoder.mark()};
    }
    if (!device_.started() && !device_.Start(why_)) return Ended::kNoDevice;
    device_.Kick();
    if (device_.Lost()) return Ended::kDeviceLost;
    // The server took so much that the ring wants filling again: that is
    // done now, not at a waking of its own a millisecond on.
    if (!paused_ && device_.RefillDueMs() <= 0 && ++refills < 3) continue;
    refills = 0;
    uint64_t heard = device_.Consumed();
    for (size_t i = snap_count_ > snaps_.size() ? snap_count_ - snaps_.size() : 0; i < snap_count_; ++i)
      if (snaps_[i % snaps_.size()].at <= heard + chunk_bytes) heard_ = snaps_[i % snaps_.size()].position;
    played_seconds_ = heard > start ? static_cast<double>(heard - start) / fb / settings_.rate : 0;
    Ended ended;
    if (between(ended)) {
      device_.Flush();
      return ended;
    }
  }
}

double Transport::RefillDueMs() const {
  if (to_wav_ || !device_.started()) return 0;
  return paused_ ? 1000 : device_.RefillDueMs();
}

void Transport::SetBack() {
  if (to_wav_ || !decoder_) return;
  size_t first = snap_count_ > snaps_.size() ? snap_count_ - snaps_.size() : 0;
  uint64_t from = device_.Replaceable();
  for (size_t i = first; i < snap_count_; ++i) {
    const Snap& snap = snaps_[i % snaps_.size()];
    uint64_t written = device_.Written();
    if (snap.at < from || !device_.TruncateTo(snap.at)) continue;
    tap_.TruncateTo(snap.at / static_cast<uint64_t>(FrameBytes(settings_.eight_bit)));
    // What was dropped is decoded again: it counts as music once.
    music_seconds_ -= static_cast<double>(written - snap.at) / FrameBytes(settings_.eight_bit) / settings_.rate;
    decoder_->Rewind(snap.mark);
    snap_count_ = i + 1;
    return;
  }
}

bool Transport::Command(dmp::Command command, uint16_t key, int selected) {
  Decoder* decoder = decoder_.get();
  switch (command) {
    case Command::kPause:
      paused_ = !paused_;
      device_.Pause(paused_);
      return true;
    case Command::kVolumeUp:
    case Command::kVolumeDown:
      // The gain is laid on as the sound leaves the ring: what a sound
      // server holds already is written again with it.
      volume_ = std::clamp(volume_ + (command == Command::kVolumeUp ? 10 : -10), 0, 999);
      device_.SetGain(volume_ * 100 / decode_volume_);
      if (device_.on_pulse()) SetBack();
      return true;
    case Command::kNextOrder: case Command::kPreviousOrder:
    case Command::kMute: case Command::kMuteSelected: case Command::kSolo: case Command::kUnmuteAll:
    case Command::kSeekBack: case Command::kSeekForward: case Command::kRowBack: case Command::kRowForward:
    case Command::kTempoDown: case Command::kTempoUp: case Command::kPitchDown: case Command::kPitchUp:
    case Command::kLoop: case Command::kRestart:
      break;
    default:
      return false;
  }
  if (!decoder) return true;
  // What changes the mix is set first, so that the decoder, set back,
  // renders the part of the row it goes through again with the change
  // (libopenmpt takes a mute at a tick); a move is made from what is heard.
  switch (command) {
    case Command::kMute: decoder->SetMute(MuteChannel(key), !decoder->muted(MuteChannel(key))); break;
    case Command::kMuteSelected: decoder->SetMute(selected, !decoder->muted(selected)); break;
    case Command::kSolo: decoder->Solo(decoder->solo() == selected ? -1 : selected); break;
    case Command::kUnmuteAll: decoder->UnmuteAll(); break;
    case Command::kPitchDown: decoder->SetPitch(decoder->pitch() - 1); break;
    case Command::kPitchUp: decoder->SetPitch(decoder->pitch() + 1); break;
    case Command::kLoop: decoder->SetLooping(!decoder->looping()); break;
    default: break;
  }
  SetBack();
  switch (command) {
    case Command::kNextOrder: decoder->SkipOrders(1); break;
    case Command::kPreviousOrder: decoder->SkipOrders(-1); break;
    case Command::kSeekBack: decoder->SeekSeconds(-kSeekSeconds); break;
    case Command::kSeekForward: decoder->SeekSeconds(kSeekSeconds); break;
    case Command::kRowBack: decoder->SeekRows(-1); break;
    case Command::kRowForward: decoder->SeekRows(1); break;
    case Command::kTempoDown: decoder->SetTempo(decoder->tempo() - kTempoStep); break;
    case Command::kTempoUp: decoder->SetTempo(decoder->tempo() + kTempoStep); break;
    case Command::kRestart: decoder->Restart(); break;
    default: break;
  }
  return true;
}

}  // namespace dmp
