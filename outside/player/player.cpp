#include "player.h"

#include <time.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <deque>
#include <memory>
#include <random>
#include <vector>

#include "decoder.h"
#include "device.h"
#include "screen.h"
#include "settings.h"
#include "source.h"
#include "wav.h"

namespace dmp {

constexpr int kNoticeMs = 3000;
namespace {

constexpr int kDeviceChunk = 512;
constexpr int kWavChunk = 4096;
constexpr size_t kMessagesKept = 3;

// The whole process: decoding, the screen, the sound system's threads.
double ProcessCpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double MonotonicMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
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

std::string BaseName(const std::string& path, char sep) {
  size_t at = path.rfind(sep);
  return at == std::string::npos ? path : path.substr(at + 1);
}

// Where the player is in the list.
struct Track {
  int entry = -1;
  int module = 0;    // among the modules of the entry, from 0
  int ordinal = 0;   // the member's place in its archive
  int subsong = 0;
};

// What the player has learnt of an entry so far.
struct Known {
  bool archive = false, complete = false;
  struct Module {
    std::string name;
    int ordinal = 0, subsongs = 0;
  };
  std::vector<Module> modules;
};

class Engine {
 public:
  explicit Engine(PlayerIo& io) : io_(io) {}
  int Run(const Settings& settings, const std::vector<std::string>& messages);

 private:
  enum class Ended { kNext, kPrevious, kQuit, kFailed, kNextSubsong, kPreviousSubsong };

  void Say(const std::string& text) {
    if (quiet_) return;
    messages_.push_back(text);
    while (messages_.size() > kMessagesKept) messages_.pop_front();
    if (!page_) io_.Line(text);
  }
  bool FindList(const std::string& name, std::string& host_path);
  void ReadLists();
  bool OpenReader(int index, EntryReader& reader);
  void Notes(int index, const std::vector<Note>& notes);
  bool NextModule(int index, EntryReader& reader, int from, Member& module);
  bool Forward(bool subsong_only = false);
  bool Backward(bool subsong_only = false);
  std::string TrackName() const;
  Ended PlayToWav(Decoder& decoder);
  Ended PlayToDevice(Decoder& decoder);
  bool HandleKey(uint16_t key, Decoder* decoder, Ended& ended);
  bool HandleKeys(Decoder* decoder, Ended& ended);
  bool StopReading();
  void Draw(const Decoder* decoder, double played, const Position& position);
  void BuildRows();
  void DrainDevice();
  void Notice();

  PlayerIo& io_;
  Settings settings_;
  std::vector<std::string> entries_;
  std::vector<Known> known_;
  Track track_;
  std::unique_ptr<EntryReader> reader_ = std::make_unique<EntryReader>();
  Member module_;
  int subsongs_ = 1;
  uint16_t* page_ = nullptr;
  std::deque<std::string> messages_;
  std::vector<std::string> rows_;
  int row_ = 0;
  int reading_ = -1;  // the entry being opened
  bool rows_dirty_ = true;
  std::string host_name_;
  WavWriter wav_;
  DeviceSink device_;
  bool to_wav_ = false;
  bool paused_ = false;
  int volume_ = 100;
  int decode_volume_ = 100;  // what libopenmpt applies; the device applies the rest
  View view_ = View::kLevels;
  int first_channel_ = 0;
  bool quit_ = false, failed_ = false;
  bool quiet_ = false;  // no lines while going back over entries told of before
  bool stop_next_ = false, stop_previous_ = false;
  double last_draw_ms_ = 0, read_start_ms_ = 0;
  double cpu_seconds_ = 0, music_seconds_ = 0, cpu_start_ = 0;
};

bool Engine::FindList(const std::string& name, std::string& host_path) {
  // The list the menu program wrote is in the programs' directory: a bare
  // name is looked for there first, and any list is read only if it is the
  // user's own (or root's) and no one else may change it.
  std::vector<std::string> candidates;
  bool bare = name.find_first_of("\\:/") == std::string::npos;
  std::string dir = io_.ProgramDir();
  if (bare && !dir.empty()) candidates.push_back(dir + (dir.back() == '\\' ? "" : "\\") + name);
  candidates.push_back(name);
  for (const std::string& c : candidates) {
    std::string host, why;
    if (!io_.Resolve(c, host)) continue;
    if (!ListFileIsTrusted(host, why)) {
      Say("Passing over play list " + Shown(c) + ": " + why);
      continue;
    }
    host_path = host;
    return true;
  }
  return false;
}

void Engine::ReadLists() {
  for (const std::string& name : settings_.lists) {
    std::string host;
    std::vector<uint8_t> bytes;
    std::string why;
    if (!FindList(name, host)) {
      Say("Play list " + Shown(name) + " not found");
      continue;
    }
    if (!ReadHostFile(host, bytes, why)) {
      Say(why == "empty file" ? "Play list " + Shown(name) + " is empty"
                              : "Play list " + Shown(name) + ": " + why);
      continue;
    }
    std::vector<std::string> lines = SplitListLines(std::string(bytes.begin(), bytes.end()));
    if (lines.empty()) Say("Play list " + Shown(name) + " is empty");
    for (std::string& line : lines) entries_.push_back(std::move(line));
  }
  for (const std::string& path : settings_.paths) entries_.push_back(path);
}

bool Engine::StopReading() {
  // Keys act while a file is read or unpacked; the screen keeps showing
  // what is going on.
  uint16_t key;
  Ended ended = Ended::kNext;
  while (io_.PollKey(key)) {
    if (HandleKey(key, nullptr, ended)) {
      if (ended == Ended::kQuit) quit_ = true;
      else if (ended == Ended::kPrevious || ended == Ended::kPreviousSubsong) stop_previous_ = true;
      else stop_next_ = true;
      return true;
    }
  }
  double now = MonotonicMs();
  // Only a long read shows itself; a short one goes unseen.
  if (page_ && now - read_start_ms_ >= 100 && now - last_draw_ms_ >= 100) Draw(nullptr, 0, Position{});
  return false;
}

bool Engine::OpenReader(int index, EntryReader& reader) {
  const std::string& name = entries_[static_cast<size_t>(index)];
  reading_ = index;
  std::string host, why;
  if (name.size() > io_.LongestName()) {
    Say("Skipping " + Shown(name) + ": name too long");
    return false;
  }
  if (!io_.Resolve(name, host)) {
    Say("Skipping " + Shown(name) + ": not found");
    return false;
  }
  if (!reader.Open(host, why)) {
    Say("Skipping " + Shown(name) + ": " + why);
    return false;
  }
  known_[static_cast<size_t>(index)].archive = reader.archive();
  return true;
}

void Engine::Notes(int index, const std::vector<Note>& notes) {
  const std::string& name = entries_[static_cast<size_t>(index)];
  for (const Note& n : notes)
    Say("Skipping " + Shown(n.member.empty() ? name : name + " > " + n.member) + ": " + n.why);
}

bool Engine::NextModule(int index, EntryReader& reader, int from, Member& module) {
  std::vector<Note> notes;
  read_start_ms_ = MonotonicMs();
  bool got = reader.Next(module, notes, [this] { return StopReading(); }, from);
  Notes(index, notes);
  Known& k = known_[static_cast<size_t>(index)];
  if (got) {
    auto it = std::find_if(k.modules.begin(), k.modules.end(),
                           [&](const Known::Module& m) { return m.ordinal == module.ordinal; });
    if (it == k.modules.end()) {
      k.modules.push_back({module.name, module.ordinal, 0});
      std::sort(k.modules.begin(), k.modules.end(),
                [](const Known::Module& a, const Known::Module& b) { return a.ordinal < b.ordinal; });
      rows_dirty_ = true;
    }
  } else if (!reader.stopped()) {
    if (k.modules.empty() && k.archive && from == 0 && notes.empty())
      Say("Skipping " + Shown(entries_[static_cast<size_t>(index)]) + ": no modules in the archive");
    k.complete = true;
  }
  return got;
}

bool Engine::Forward(bool subsong_only) {
  if (track_.entry >= 0 && track_.subsong + 1 < subsongs_) {
    ++track_.subsong;
    return true;
  }
  if (subsong_only) return false;
  Track from = track_;
  Member module;
  if (track_.entry >= 0 && track_.entry < static_cast<int>(entries_.size()) &&
      NextModule(track_.entry, *reader_, track_.ordinal + 1, module)) {
    track_ = {from.entry, from.module + 1, module.ordinal, 0};
    module_ = std::move(module);
    return true;
  }
  for (int i = from.entry + 1; i < static_cast<int>(entries_.size()) && !quit_; ++i) {
    if (stop_previous_) break;
    stop_next_ = false;
    auto reader = std::make_unique<EntryReader>();
    if (!OpenReader(i, *reader)) continue;
    if (NextModule(i, *reader, 0, module)) {
      track_ = {i, 0, module.ordinal, 0};
      reader_ = std::move(reader);
      module_ = std::move(module);
      return true;
    }
  }
  if (stop_previous_ && !quit_) {
    // Back from where the reading was asked to stop.
    stop_previous_ = false;
    track_ = from;
    if (track_.entry >= 0) {
      Backward();
      return true;
    }
  }
  track_.entry = static_cast<int>(entries_.size());
  return false;
}

bool Engine::Backward(bool subsong_only) {
  if (track_.subsong > 0) {
    --track_.subsong;
    return true;
  }
  if (subsong_only) return false;
  // What is read again on the way back was told about on the way here.
  struct Quiet {
    bool& flag;
    explicit Quiet(bool& f) : flag(f) { flag = true; }
    ~Quiet() { flag = false; }
  } quiet(quiet_);
  // The module before: its place is known, so the archive is read anew up
  // to it, passing over what lies between.
  auto back_to = [&](int entry, int module_index, const Known::Module& m) {
    auto reader = std::make_unique<EntryReader>();
    Member module;
    if (!OpenReader(entry, *reader) || !NextModule(entry, *reader, m.ordinal, module)) return false;
    track_ = {entry, module_index, module.ordinal, INT_MAX};
    reader_ = std::move(reader);
    module_ = std::move(module);
    return true;
  };
  if (track_.module > 0) {
    const Known& k = known_[static_cast<size_t>(track_.entry)];
    int index = track_.module - 1;
    if (index < static_cast<int>(k.modules.size()) && back_to(track_.entry, index, k.modules[static_cast<size_t>(index)]))
      return true;
  }
  for (int i = track_.entry - 1; i >= 0 && !quit_; --i) {
    Known& k = known_[static_cast<size_t>(i)];
    if (!k.complete) {
      // Read through once to learn its modules.
      EntryReader reader;
      Member module;
      if (!OpenReader(i, reader)) continue;
      int from = 0;
      while (NextModule(i, reader, from, module)) from = module.ordinal + 1;
      if (reader.stopped()) return false;
    }
    if (k.modules.empty()) continue;
    if (back_to(i, static_cast<int>(k.modules.size()) - 1, k.modules.back())) return true;
  }
  // At the top: the current module again, from the start.
  return false;
}

std::string Engine::TrackName() const {
  std::string name = entries_[static_cast<size_t>(track_.entry)];
  if (!module_.name.empty()) name += " > " + module_.name;
  return name;
}

void Engine::BuildRows() {
  rows_.clear();
  for (size_t i = 0; i < entries_.size(); ++i) {
    char num[32];
    std::snprintf(num, sizeof num, "%5zu  ", i + 1);
    const Known& k = known_[i];
    bool here = static_cast<int>(i) == track_.entry;
    bool expand = k.archive || (k.modules.size() == 1 && k.modules[0].subsongs > 1);
    if (here && !expand) row_ = static_cast<int>(rows_.size());
    rows_.push_back(num + entries_[i]);
    if (!expand) continue;
    for (size_t m = 0; m < k.modules.size(); ++m) {
      const Known::Module& mod = k.modules[m];
      int subsongs = mod.subsongs > 1 ? mod.subsongs : 1;
      for (int s = 0; s < subsongs; ++s) {
        if (here && static_cast<int>(m) == track_.module && s == std::min(track_.subsong, subsongs - 1))
          row_ = static_cast<int>(rows_.size());
        std::string row = "         > " + (mod.name.empty() ? BaseName(entries_[i], '\\') : mod.name);
        if (subsongs > 1) row += "  " + std::to_string(s + 1) + "/" + std::to_string(subsongs);
        rows_.push_back(row);
      }
    }
  }
  rows_dirty_ = false;
}

void Engine::Draw(const Decoder* decoder, double played, const Position& position) {
  if (!page_) return;
  last_draw_ms_ = MonotonicMs();
  if (rows_dirty_) BuildRows();
  ScreenModel m;
  bool have = decoder && track_.entry >= 0 && track_.entry < static_cast<int>(entries_.size());
  if (have) {
    m.file = TrackName();
    m.host_name = host_name_;
    m.info = decoder->info();
    m.position = position;
    m.looping = decoder->looping();
    m.decoder = decoder;
    for (int ch = 0; ch < 32 && ch < m.info.channels; ++ch)
      if (decoder->muted(ch)) m.muted |= 1u << ch;
  } else if (reading_ >= 0 && reading_ < static_cast<int>(entries_.size())) {
    m.file = "Reading " + entries_[static_cast<size_t>(reading_)] + " ...";
  }
  m.played_seconds = played;
  m.volume = volume_;
  m.paused = paused_;
  m.cpu_percent = music_seconds_ > 0 ? 100.0 * cpu_seconds_ / music_seconds_ : 0;
  m.entry = std::min(have ? track_.entry : reading_, static_cast<int>(entries_.size()) - 1) + 1;
  m.entries = static_cast<int>(entries_.size());
  m.list = &rows_;
  m.current = row_;
  m.messages = &messages_;
  m.view = view_;
  m.first_channel = first_channel_;
  DrawScreen(page_, m);
  io_.ShowScreen();
}

bool Engine::HandleKey(uint16_t key, Decoder* decoder, Ended& ended) {
  Command command = KeyCommand(key);
  // In the pattern view Left and Right scroll the channels when there are
  // more than fit; otherwise they move through the list as everywhere.
  if (view_ == View::kPattern && ArrowKey(key) != 0 && decoder && decoder->info().channels > kPatternChannels) {
    int channels = decoder->info().channels;
    first_channel_ = std::clamp(first_channel_ + ArrowKey(key), 0, std::max(0, channels - kPatternChannels));
    return false;
  }
  switch (command) {
    case Command::kNext: ended = Ended::kNext; return true;
    case Command::kPrevious: ended = Ended::kPrevious; return true;
    case Command::kQuit: ended = Ended::kQuit; return true;
    case Command::kNextSubsong:
      ended = Ended::kNextSubsong;
      return decoder && decoder->info().subsong + 1 < decoder->info().subsongs;
    case Command::kPreviousSubsong:
      ended = Ended::kPreviousSubsong;
      return decoder && decoder->info().subsong > 0;
    case Command::kPause:
      paused_ = !paused_;
      device_.Pause(paused_);
      return false;
    case Command::kVolumeUp:
    case Command::kVolumeDown:
      volume_ = std::clamp(volume_ + (command == Command::kVolumeUp ? 10 : -10), 0, 999);
      device_.SetGain(volume_ * 100 / decode_volume_);
      return false;
    case Command::kNextOrder:
    case Command::kPreviousOrder:
      if (decoder) {
        decoder->SkipOrders(command == Command::kNextOrder ? 1 : -1);
        device_.Flush();
      }
      return false;
    case Command::kMute:
      if (decoder) decoder->SetMute(MuteChannel(key), !decoder->muted(MuteChannel(key)));
      return false;
    case Command::kUnmuteAll:
      if (decoder)
        for (int ch = 0; ch < decoder->info().channels; ++ch) decoder->SetMute(ch, false);
      return false;
    case Command::kLoop:
      if (decoder) decoder->SetLooping(!decoder->looping());
      return false;
    case Command::kViewPattern: view_ = View::kPattern; return false;
    case Command::kViewInstruments: view_ = View::kInstruments; return false;
    case Command::kViewMessage: view_ = View::kMessage; return false;
    case Command::kViewLevels: view_ = View::kLevels; return false;
    case Command::kNone: return false;
  }
  return false;
}

bool Engine::HandleKeys(Decoder* decoder, Ended& ended) {
  uint16_t key = 0;
  while (io_.PollKey(key))
    if (HandleKey(key, decoder, ended)) return true;
  return false;
}

Engine::Ended Engine::PlayToWav(Decoder& decoder) {
  std::vector<int16_t> buf(kWavChunk * 2);
  std::vector<uint8_t> out(kWavChunk * 4);
  int fb = FrameBytes(settings_.eight_bit);
  for (;;) {
    int n = decoder.Render(buf.data(), kWavChunk);
    if (n <= 0) return Ended::kNext;
    ConvertFrames(buf.data(), n, settings_.eight_bit, out.data());
    if (!wav_.Write(out.data(), static_cast<size_t>(n * fb))) {
      io_.Line("Cannot write the WAV file: disk full or closed");
      return Ended::kFailed;
    }
  }
}

Engine::Ended Engine::PlayToDevice(Decoder& decoder) {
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
  Position shown;
  for (;;) {
    while (!paused_ && device_.Free() >= chunk_bytes) {
      int n = decoder.Render(buf.data(), kDeviceChunk);
      if (n <= 0) return Ended::kNext;  // the next module follows without a gap
      ConvertFrames(buf.data(), n, settings_.eight_bit, out.data());
      music_seconds_ += static_cast<double>(n) / settings_.rate;
      device_.Write(out.data(), static_cast<size_t>(n * fb));
      snaps[snap_count++ % snaps.size()] = Snap{device_.Written(), decoder.position()};
    }
    Ended ended;
    if (HandleKeys(&decoder, ended)) {
      device_.Flush();
      return ended;
    }
    uint64_t heard = device_.Consumed();
    // What the listener hears now is behind the decoder by the buffer.
    for (size_t i = snap_count > snaps.size() ? snap_count - snaps.size() : 0; i < snap_count; ++i)
      if (snaps[i % snaps.size()].at <= heard + chunk_bytes) shown = snaps[i % snaps.size()].position;
    double played = heard > start ? static_cast<double>(heard - start) / fb / settings_.rate : 0;
    cpu_seconds_ = ProcessCpuSeconds() - cpu_start_;
    Draw(&decoder, played, shown);
    io_.SleepMs(10);
  }
}

void Engine::DrainDevice() {
  for (int waited = 0; !device_.Drained() && waited < settings_.buffer_ms + 2000;) {
    Ended ended;
    if (HandleKeys(nullptr, ended) && ended == Ended::kQuit) break;
    io_.SleepMs(10);
    if (!paused_) waited += 10;
  }
}

void Engine::Notice() {
  // Started from VORK, the browser would be back before the lines could be
  // read: they stay a few seconds, or until a key.
  reading_ = -1;
  if (page_) Draw(nullptr, 0, Position{});
  if (!io_.NoticeWaits()) return;
  uint16_t key;
  for (int waited = 0; waited < kNoticeMs && !io_.PollKey(key); waited += 50) io_.SleepMs(50);
}

int Engine::Run(const Settings& settings, const std::vector<std::string>& messages) {
  settings_ = settings;
  for (const std::string& m : messages) Say(m);
  volume_ = settings_.volume;
  ReadLists();
  if (entries_.empty()) {
    Say(settings_.lists.empty() ? "Nothing to play: name a play list with @NAME or module files"
                                : "Nothing to play");
    Notice();
    return 1;
  }
  if (settings_.random) {
    std::mt19937 gen(settings_.seed ? settings_.seed : SeedFrom(io_.Env("DMP_SEED")));
    for (size_t i = entries_.size() - 1; i > 0; --i) std::swap(entries_[i], entries_[gen() % (i + 1)]);
  }
  known_.assign(entries_.size(), Known{});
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
    Notice();
    return 1;
  }
  // On the device libopenmpt renders at the switch's volume and the volume
  // keys act behind the buffer.
  decode_volume_ = settings_.volume > 0 ? settings_.volume : 100;
  if (!to_wav_ && settings_.volume == 0) device_.SetGain(0);
  if (!to_wav_ && !settings_.no_screen) page_ = io_.BeginScreen();
  cpu_start_ = ProcessCpuSeconds();

  bool played = false, have = Forward();
  while (have && !quit_) {
    Decoder decoder;
    Settings s = settings_;
    if (!to_wav_) s.volume = decode_volume_;
    if (!decoder.Load(module_.bytes, s, track_.subsong, why)) {
      Say("Skipping " + Shown(TrackName()) + ": " + why);
      subsongs_ = 1;
      have = Forward();
      continue;
    }
    track_.subsong = decoder.info().subsong;
    subsongs_ = decoder.info().subsongs;
    first_channel_ = std::min(first_channel_, std::max(0, decoder.info().channels - kPatternChannels));
    Known& k = known_[static_cast<size_t>(track_.entry)];
    for (Known::Module& m : k.modules)
      if (m.ordinal == track_.ordinal && m.subsongs != subsongs_) m.subsongs = subsongs_, rows_dirty_ = true;
    rows_dirty_ = true;
    std::string host;
    host_name_.clear();
    if (io_.Resolve(entries_[static_cast<size_t>(track_.entry)], host)) {
      std::string alias = BaseName(entries_[static_cast<size_t>(track_.entry)], '\\');
      std::string real = BaseName(host, '/');
      if (real != alias) host_name_ = real;
    }
    played = true;
    if (!page_) {
      std::string line = "Playing " + Shown(TrackName());
      if (subsongs_ > 1) line += " (" + std::to_string(track_.subsong + 1) + "/" + std::to_string(subsongs_) + ")";
      io_.Line(line);
    }
    Ended ended = to_wav_ ? PlayToWav(decoder) : PlayToDevice(decoder);
    switch (ended) {
      case Ended::kNext: have = Forward(); break;
      case Ended::kPrevious: Backward(); break;
      case Ended::kNextSubsong: Forward(true); break;
      case Ended::kPreviousSubsong: Backward(true); break;
      case Ended::kQuit: quit_ = true; break;
      case Ended::kFailed: quit_ = failed_ = true; break;
    }
  }
  if (!to_wav_ && !quit_ && played) DrainDevice();
  cpu_seconds_ = ProcessCpuSeconds() - cpu_start_;
  if (to_wav_ && !wav_.Close()) {
    io_.Line("Cannot write " + Shown(wav_path));
    return 1;
  }
  if (!played && !quit_) Notice();
  if (io_.EndsProcess()) device_.Abandon();  // closing can take tens of milliseconds
  if (page_) io_.EndScreen();
  device_.Close();
  if (!to_wav_ && settings_.no_screen && music_seconds_ > 0) {
    char line[128];
    std::snprintf(line, sizeof line, "CPU: %.1f ms per second of music (%.2f%% of one core)",
                  1000.0 * cpu_seconds_ / music_seconds_, 100.0 * cpu_seconds_ / music_seconds_);
    io_.Line(line);
  }
  if (failed_) return 1;
  return played || quit_ ? 0 : 1;
}

}  // namespace

int RunPlayer(const std::string& tail, PlayerIo& io) {
  Settings settings;
  std::vector<std::string> messages;
  ParseCommandTail(tail, settings, messages);
  return RunPlayer(settings, messages, io);
}

int RunPlayer(const Settings& settings, const std::vector<std::string>& messages, PlayerIo& io) {
  Engine engine(io);
  return engine.Run(settings, messages);
}

}  // namespace dmp
