#include "transport.h"

#include <algorithm>
#include <array>

namespace dmp {
namespace {

constexpr int kDeviceChunk = 512;
constexpr int kWavChunk = 4096;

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
    tap_ = SoundTap(static_cast<int>(device_.Capacity() / static_cast<size_t>(FrameBytes(settings.eight_bit))) + 4096);
  }
  // On the device libopenmpt renders at the switch's volume and the volume
  // keys act behind the buffer.
  decode_volume_ = settings.volume > 0 ? settings.volume : 100;
  if (!to_wav_ && settings.volume == 0) device_.SetGain(0);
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
  struct Snap {
    uint64_t at;
    Position position;
  };
  int fb = FrameBytes(settings_.eight_bit);
  size_t chunk_bytes = static_cast<size_t>(kDeviceChunk * fb);
  // One position per chunk the ring can hold, so that the one being heard
  // is still among them however large the buffer.
  std::vector<Snap> snaps(device_.Capacity() / chunk_bytes + 2);
  size_t snap_count = 0;
  uint64_t start = device_.Written();
  for (;;) {
    while (!paused_ && device_.Free() >= chunk_bytes) {
      int n = decoder.Render(buf.data(), kDeviceChunk);
      if (n <= 0) return Ended::kNext;  // the next module follows without a gap
      ConvertFrames(buf.data(), n, settings_.eight_bit, out.data());
      music_seconds_ += static_cast<double>(n) / settings_.rate;
      device_.Write(out.data(), static_cast<size_t>(n * fb));
      tap_.Add(buf.data(), n);
      snaps[snap_count++ % snaps.size()] = Snap{device_.Written(), decoder.position()};
    }
    uint64_t heard = device_.Consumed();
    for (size_t i = snap_count > snaps.size() ? snap_count - snaps.size() : 0; i < snap_count; ++i)
      if (snaps[i % snaps.size()].at <= heard + chunk_bytes) heard_ = snaps[i % snaps.size()].position;
    played_seconds_ = heard > start ? static_cast<double>(heard - start) / fb / settings_.rate : 0;
    Ended ended;
    if (between(ended)) {
      device_.Flush();
      return ended;
    }
  }
}

bool Transport::Command(dmp::Command command, uint16_t key) {
  Decoder* decoder = decoder_.get();
  switch (command) {
    case Command::kPause:
      paused_ = !paused_;
      device_.Pause(paused_);
      return true;
    case Command::kVolumeUp:
    case Command::kVolumeDown:
      volume_ = std::clamp(volume_ + (command == Command::kVolumeUp ? 10 : -10), 0, 999);
      device_.SetGain(volume_ * 100 / decode_volume_);
      return true;
    case Command::kNextOrder:
    case Command::kPreviousOrder:
      if (decoder) {
        decoder->SkipOrders(command == Command::kNextOrder ? 1 : -1);
        device_.Flush();
      }
      return true;
    case Command::kMute:
      if (decoder) decoder->SetMute(MuteChannel(key), !decoder->muted(MuteChannel(key)));
      return true;
    case Command::kUnmuteAll:
      if (decoder)
        for (int ch = 0; ch < decoder->info().channels; ++ch) decoder->SetMute(ch, false);
      return true;
    case Command::kLoop:
      if (decoder) decoder->SetLooping(!decoder->looping());
      return true;
    default:
      return false;
  }
}

}  // namespace dmp
