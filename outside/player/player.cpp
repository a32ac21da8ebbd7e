#include "player.h"

#include <time.h>

#include <array>
#include <cstdio>
#include <random>
#include <vector>

#include "decoder.h"
#include "device.h"
#include "screen.h"
#include "settings.h"
#include "source.h"
#include "wav.h"

namespace dmp {

constexpr int kNoDeviceNoticeMs = 3000;
namespace {

constexpr int kChunkFrames = 512;

double ThreadCpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::string Shown(const std::string& name) {
  // Long names are cut so that the message stays one line.
  return name.size() > 200 ? name.substr(0, 197) + "..." : name;
}

uint32_t SeedFrom(const std::string& text) {
  if (!text.empty()) {
    uint32_t v = 0;
    bool digits = true;
    for (char c : text) {
      if (c < '0' || c > '9')
        digits = false;
      else
        v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    if (digits) return v;
  }
  return std::random_device{}();
}

class Engine {
 public:
  explicit Engine(PlayerIo& io) : io_(io) {}
  int Run(const std::string& tail);

 private:
  enum class Ended { kNext, kPrevious, kQuit, kFailed };

  void Say(const std::string& text) {
    if (page_)
      message_ = text;
    else
      io_.Line(text);
  }
  bool FindList(const std::string& name, std::string& host_path);
  void ReadLists();
  bool OpenEntry(int index, std::vector<Member>& members, bool& archive);
  bool Forward();
  bool Backward();
  std::string TrackName() const;
  Ended PlayToWav(Decoder& decoder);
  Ended PlayToDevice(Decoder& decoder);
  bool HandleKeys(Decoder& decoder, Ended& ended);
  void Draw(const Decoder& decoder, double played, const Position& position);
  void DrainDevice();

  PlayerIo& io_;
  Settings settings_;
  std::vector<std::string> entries_;
  int entry_ = -1;
  std::vector<Member> members_;
  bool archive_ = false;
  int member_ = 0;
  uint16_t* page_ = nullptr;
  std::string message_;
  WavWriter wav_;
  DeviceSink device_;
  bool to_wav_ = false;
  bool paused_ = false;
  int volume_ = 100;
  double cpu_seconds_ = 0, music_seconds_ = 0;
};

bool Engine::FindList(const std::string& name, std::string& host_path) {
  if (io_.Resolve(name, host_path)) return true;
  bool bare = name.find_first_of("\\:/") == std::string::npos;
  if (!bare) return false;
  std::string dir = io_.ProgramDir();
  if (dir.empty()) return false;
  if (dir.back() != '\\') dir += '\\';
  return io_.Resolve(dir + name, host_path);
}

void Engine::ReadLists() {
  for (const std::string& name : settings_.lists) {
    std::string host;
    std::vector<uint8_t> bytes;
    std::string why;
    if (!FindList(name, host)) {
      io_.Line("Play list " + Shown(name) + " not found");
      continue;
    }
    if (!ReadHostFile(host, bytes, why)) {
      io_.Line(why == "empty file" ? "Play list " + Shown(name) + " is empty"
                                   : "Play list " + Shown(name) + ": " + why);
      continue;
    }
    std::vector<std::string> lines = SplitListLines(std::string(bytes.begin(), bytes.end()));
    if (lines.empty()) io_.Line("Play list " + Shown(name) + " is empty");
    for (std::string& line : lines) entries_.push_back(std::move(line));
  }
  for (const std::string& path : settings_.paths) entries_.push_back(path);
}

bool Engine::OpenEntry(int index, std::vector<Member>& members, bool& archive) {
  const std::string& name = entries_[static_cast<size_t>(index)];
  std::string host, why;
  std::vector<uint8_t> bytes;
  members.clear();
  archive = false;
  if (name.size() > 255) {
    Say("Skipping " + Shown(name) + ": name too long");
    return false;
  }
  if (!io_.Resolve(name, host)) {
    Say("Skipping " + Shown(name) + ": not found");
    return false;
  }
  if (!ReadHostFile(host, bytes, why)) {
    Say("Skipping " + Shown(name) + ": " + why);
    return false;
  }
  switch (ReadArchive(bytes, members, why)) {
    case ArchiveResult::kOk:
      archive = true;
      if (members.empty()) Say("Skipping " + Shown(name) + ": no modules in the archive");
      return !members.empty();
    case ArchiveResult::kDamaged:
      archive = true;
      Say("Skipping " + Shown(name) + ": damaged archive (" + why + ")");
      return !members.empty();
    case ArchiveResult::kTooLarge:
      archive = true;
      Say("Skipping the rest of " + Shown(name) + ": more modules than fit in memory at once");
      return !members.empty();
    case ArchiveResult::kNotArchive:
      break;
  }
  if (!LooksLikeModule(bytes)) {
    Say("Skipping " + Shown(name) + ": not a module");
    return false;
  }
  members.push_back(Member{"", std::move(bytes)});
  return true;
}

bool Engine::Forward() {
  if (entry_ >= 0 && member_ + 1 < static_cast<int>(members_.size())) {
    ++member_;
    return true;
  }
  std::vector<Member> members;
  bool archive = false;
  for (int i = entry_ + 1; i < static_cast<int>(entries_.size()); ++i) {
    if (OpenEntry(i, members, archive)) {
      entry_ = i, member_ = 0, members_ = std::move(members), archive_ = archive;
      return true;
    }
  }
  entry_ = static_cast<int>(entries_.size());
  return false;
}

bool Engine::Backward() {
  if (member_ > 0) {
    --member_;
    return true;
  }
  std::vector<Member> members;
  bool archive = false;
  for (int i = entry_ - 1; i >= 0; --i) {
    if (OpenEntry(i, members, archive)) {
      entry_ = i, members_ = std::move(members), archive_ = archive;
      member_ = static_cast<int>(members_.size()) - 1;
      return true;
    }
  }
  return false;  // at the top: the current module again
}

std::string Engine::TrackName() const {
  std::string name = entries_[static_cast<size_t>(entry_)];
  if (archive_) name += " > " + members_[static_cast<size_t>(member_)].name;
  return name;
}

Engine::Ended Engine::PlayToWav(Decoder& decoder) {
  std::array<float, kChunkFrames * 2> buf;
  std::array<uint8_t, kChunkFrames * 4> out;
  int fb = FrameBytes(settings_.eight_bit);
  for (;;) {
    int n = decoder.Render(buf.data(), kChunkFrames);
    if (n <= 0) return Ended::kNext;
    ConvertFrames(buf.data(), n, settings_.eight_bit, out.data());
    if (!wav_.Write(out.data(), static_cast<size_t>(n * fb))) {
      io_.Line("Cannot write the WAV file: disk full or closed");
      return Ended::kFailed;
    }
  }
}

void Engine::Draw(const Decoder& decoder, double played, const Position& position) {
  if (!page_) return;
  ScreenModel m;
  m.file = TrackName();
  m.info = decoder.info();
  m.position = position;
  m.played_seconds = played;
  m.volume = volume_;
  m.paused = paused_;
  m.cpu_percent = music_seconds_ > 0 ? 100.0 * cpu_seconds_ / music_seconds_ : 0;
  m.list = &entries_;
  m.current = entry_;
  m.message = message_;
  DrawScreen(page_, m);
  io_.ShowScreen();
}

bool Engine::HandleKeys(Decoder& decoder, Ended& ended) {
  uint16_t key = 0;
  while (io_.PollKey(key)) {
    switch (KeyCommand(key)) {
      case Command::kNext:
        ended = Ended::kNext;
        return true;
      case Command::kPrevious:
        ended = Ended::kPrevious;
        return true;
      case Command::kQuit:
        ended = Ended::kQuit;
        return true;
      case Command::kPause:
        paused_ = !paused_;
        device_.Pause(paused_);
        break;
      case Command::kVolumeUp:
        volume_ = volume_ + 10 > 999 ? 999 : volume_ + 10;
        decoder.set_volume(volume_);
        break;
      case Command::kVolumeDown:
        volume_ = volume_ - 10 < 0 ? 0 : volume_ - 10;
        decoder.set_volume(volume_);
        break;
      case Command::kNone:
        break;
    }
  }
  return false;
}

Engine::Ended Engine::PlayToDevice(Decoder& decoder) {
  std::array<float, kChunkFrames * 2> buf;
  std::array<uint8_t, kChunkFrames * 4> out;
  struct Snap {
    uint64_t at;
    Position position;
  };
  int fb = FrameBytes(settings_.eight_bit);
  size_t chunk_bytes = static_cast<size_t>(kChunkFrames * fb);
  // One position per chunk the ring can hold, so that the one being heard
  // is still among them however large the buffer.
  std::vector<Snap> snaps(device_.Capacity() / chunk_bytes + 2);
  size_t snap_count = 0;
  uint64_t start = device_.Written();
  Position shown;
  for (;;) {
    while (!paused_ && device_.Free() >= chunk_bytes) {
      double t0 = ThreadCpuSeconds();
      int n = decoder.Render(buf.data(), kChunkFrames);
      if (n <= 0) return Ended::kNext;  // the next module follows without a gap
      ConvertFrames(buf.data(), n, settings_.eight_bit, out.data());
      cpu_seconds_ += ThreadCpuSeconds() - t0;
      music_seconds_ += static_cast<double>(n) / settings_.rate;
      device_.Write(out.data(), static_cast<size_t>(n * fb));
      snaps[snap_count++ % snaps.size()] = Snap{device_.Written(), decoder.position()};
    }
    Ended ended;
    if (HandleKeys(decoder, ended)) {
      device_.Flush();
      return ended;
    }
    uint64_t heard = device_.Consumed();
    // What the listener hears now is behind the decoder by the buffer.
    for (size_t i = snap_count > snaps.size() ? snap_count - snaps.size() : 0; i < snap_count; ++i)
      if (snaps[i % snaps.size()].at <= heard + chunk_bytes)
        shown = snaps[i % snaps.size()].position;
    double played = heard > start ? static_cast<double>(heard - start) / fb / settings_.rate : 0;
    Draw(decoder, played, shown);
    io_.SleepMs(10);
  }
}

void Engine::DrainDevice() {
  Decoder none;
  for (int waited = 0; !device_.Drained() && waited < settings_.buffer_ms + 2000;) {
    Ended ended;
    if (HandleKeys(none, ended) && ended == Ended::kQuit) break;
    io_.SleepMs(10);
    if (!paused_) waited += 10;
  }
}

int Engine::Run(const std::string& tail) {
  std::vector<std::string> messages;
  ParseCommandTail(tail, settings_, messages);
  for (const std::string& m : messages) io_.Line(m);
  volume_ = settings_.volume;
  ReadLists();
  if (entries_.empty()) {
    io_.Line(settings_.lists.empty()
                 ? "Nothing to play: name a play list with @NAME or module files"
                 : "Nothing to play");
    return 1;
  }
  if (settings_.random) {
    std::mt19937 gen(settings_.seed ? settings_.seed : SeedFrom(io_.Env("DMP_SEED")));
    for (size_t i = entries_.size() - 1; i > 0; --i)
      std::swap(entries_[i], entries_[gen() % (i + 1)]);
  }
  std::string wav_path = io_.Env("DMP_WAV");
  to_wav_ = !wav_path.empty();
  std::string why;
  if (to_wav_) {
    if (!wav_.Open(wav_path, settings_.rate, settings_.eight_bit, why)) {
      io_.Line("Cannot write " + Shown(wav_path) + ": " + why);
      return 1;
    }
  } else if (!device_.Open(settings_.rate, settings_.eight_bit, settings_.buffer_ms, why)) {
    io_.Line("No sound device: " + why);
    // Started from VORK, the browser would be back before the line could be
    // read: it stays a few seconds, or until a key.
    uint16_t key;
    for (int waited = 0; waited < kNoDeviceNoticeMs && !io_.PollKey(key); waited += 50)
      io_.SleepMs(50);
    return 1;
  }
  if (!to_wav_ && !settings_.no_screen) page_ = io_.BeginScreen();

  bool quit = false, have = Forward();
  while (have && !quit) {
    Decoder decoder;
    if (!decoder.Load(members_[static_cast<size_t>(member_)].bytes, settings_, why)) {
      Say("Skipping " + Shown(TrackName()) + ": " + why);
      have = Forward();
      continue;
    }
    decoder.set_volume(volume_);
    if (!page_) io_.Line("Playing " + Shown(TrackName()));
    Ended ended = to_wav_ ? PlayToWav(decoder) : PlayToDevice(decoder);
    switch (ended) {
      case Ended::kNext:
        have = Forward();
        break;
      case Ended::kPrevious:
        Backward();
        break;
      case Ended::kQuit:
      case Ended::kFailed:
        quit = true;
        break;
    }
  }
  if (!to_wav_ && !quit) DrainDevice();
  if (to_wav_ && !wav_.Close()) {
    io_.Line("Cannot write " + Shown(wav_path));
    return 1;
  }
  device_.Close();
  if (page_) io_.EndScreen();
  if (!to_wav_ && settings_.no_screen && music_seconds_ > 0) {
    char line[128];
    std::snprintf(line, sizeof line, "CPU: %.1f ms per second of music (%.2f%% of one core)",
                  1000.0 * cpu_seconds_ / music_seconds_, 100.0 * cpu_seconds_ / music_seconds_);
    io_.Line(line);
  }
  return 0;
}

}  // namespace

int RunPlayer(const std::string& tail, PlayerIo& io) {
  Engine engine(io);
  return engine.Run(tail);
}

}  // namespace dmp
