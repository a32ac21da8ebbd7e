// SPDX-License-Identifier: GPL-2.0-or-later
// The player's process: the queue says what to play, the transport plays
// it, the screen shows it with the view chosen, and each key goes to the
// one of them it belongs to.
#include "player.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <random>
#include <vector>

#include "keys.h"
#include "queue.h"
#include "screen.h"
#include "settings.h"
#include "transport.h"
#include "view.h"

namespace dmp {

constexpr int kNoticeMs = 3000;
namespace {

constexpr size_t kMessagesKept = 3;
// 12.5 frames a second: each costs the terminal's write and often a waking
// of its own, more than the decoding between two; below the sound
// server's refill (kRefillMs), so the frame's waking also refills it.
constexpr double kFrameMs = 80;
// The longest the player sleeps while a module plays: the device's state
// is looked at this often however much the ring holds.
constexpr double kLongestWaitMs = 200;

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

class Engine : public QueueHooks {
 public:
  explicit Engine(PlayerIo& io) : io_(io), queue_(io, *this) {
    for (const ViewEntry& v : ViewRegistry()) views_.push_back(v.make());
  }
  int Run(const Settings& settings, const std::vector<std::string>& messages);

 private:
  void Say(const std::string& text) { Keep(Message{text}); }
  void Say(const std::string& before, const std::string& name, const std::string& after) override {
    std::string shown = Shown(name);
    Keep(Message{before + shown + after, before.size(), shown.size()});
  }
  void Keep(const Message& message) {
    messages_.push_back(message);
    while (messages_.size() > kMessagesKept) messages_.pop_front();
    if (!page_) io_.Line(message.text);
  }
  void Reading(int entry) override {
    reading_ = entry;
    read_start_ms_ = MonotonicMs();
  }
  Stop Interrupt() override;
  bool HandleKey(uint16_t key, Ended& ended);
  bool HandleKeys(Ended& ended);
  bool Between(Ended& ended);
  void Draw();
  void Notice();
  void NameHost();
  bool WaitForDevice();

  PlayerIo& io_;
  Settings settings_;
  PlayQueue queue_;
  Transport transport_;
  std::vector<std::unique_ptr<View>> views_;
  size_t view_ = 0;  // index into the registry
  bool whole_ = false;  // the view has the whole screen below the header
  bool help_ = false;
  int selected_channel_ = 0;  // what the channel keys act on
  uint16_t* page_ = nullptr;
  std::deque<Message> messages_;
  int reading_ = -1;  // the entry being opened
  std::string host_name_;
  bool quit_ = false, failed_ = false;
  double last_draw_ms_ = 0, read_start_ms_ = 0;
  bool keyed_ = false;  // a key came since the last frame
  // The CPU the playing takes: reading and unpacking between modules are
  // no part of it.
  double cpu_seconds_ = 0, cpu_played_ = 0, cpu_start_ = 0;
};

QueueHooks::Stop Engine::Interrupt() {
  // Keys act while a file is read or unpacked; the screen keeps showing
  // what is going on.
  uint16_t key;
  Ended ended = Ended::kNext;
  while (io_.PollKey(key)) {
    if (HandleKey(key, ended)) {
      if (ended == Ended::kQuit) return Stop::kQuit;
      if (ended == Ended::kPrevious || ended == Ended::kPreviousSubsong) return Stop::kPrevious;
      return Stop::kNext;
    }
  }
  double now = MonotonicMs();
  // Only a long read shows itself; a short one goes unseen.
  if (page_ && now - read_start_ms_ >= 100 && now - last_draw_ms_ >= 100) Draw();
  return Stop::kNo;
}

void Engine::Draw() {
  if (!page_) return;
  last_draw_ms_ = MonotonicMs();
  ScreenModel m;
  const Decoder* decoder = transport_.decoder();
  bool have = decoder && queue_.playing();
  if (have) {
    m.file = queue_.TrackName();
    m.host_name = host_name_;
    m.info = &decoder->info();
    m.position = transport_.heard();
    m.looping = decoder->looping();
    m.tempo = decoder->tempo();
    m.pitch = decoder->pitch();
    m.decoder = decoder;
    for (int ch = 0; ch < 32 && ch < m.info->channels; ++ch)
      if (decoder->muted(ch)) m.muted |= 1u << ch;
    m.played_seconds = transport_.played_seconds();
    selected_channel_ = std::clamp(selected_channel_, 0, std::max(0, m.info->channels - 1));
    m.tap = transport_.tap();
    m.heard_frame = transport_.heard_frame();
    m.rate = transport_.rate();
  } else if (reading_ >= 0 && reading_ < queue_.entries()) {
    m.file = "Reading " + queue_.entry_name(reading_) + " ...";
  }
  m.volume = transport_.volume();
  m.paused = transport_.paused();
  double music = transport_.music_seconds();
  m.cpu_percent = music > 0 ? 100.0 * cpu_seconds_ / music : 0;
  // No entry is named while none is played or read.
  int entry = have ? queue_.entry() : reading_;
  m.entry = entry >= 0 ? std::min(entry, queue_.entries() - 1) + 1 : 0;
  m.entries = queue_.entries();
  m.list = &queue_.rows();
  m.current = queue_.current_row();
  m.messages = &messages_;
  m.view = views_[view_].get();
  m.whole = whole_;
  m.help = help_;
  m.selected_channel = selected_channel_;
  DrawScreen(page_, m);
  io_.ShowScreen();
}

bool Engine::HandleKey(uint16_t key, Ended& ended) {
  keyed_ = true;
  // The view shown has the first say: in the pattern view Left and Right
  // scroll the channels when there are more than fit.
  const Decoder* decoder = transport_.decoder();
  ViewContext context;
  ModuleInfo none;
  Position here = transport_.heard();
  context.info = decoder ? &decoder->info() : &none;
  context.position = &here;
  context.decoder = decoder;
  context.selected_channel = selected_channel_;
  if (help_ && key != 0) {
    // Any key closes the help (Ctrl-Break still quits); it does nothing else.
    help_ = false;
    return false;
  }
  if (views_[view_]->Key(key, context)) return false;
  Command command = KeyCommand(key);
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
    case Command::kHelp:
      help_ = true;
      return false;
    case Command::kWholeScreen:
      whole_ = !whole_;
      return false;
    case Command::kChannelUp:
    case Command::kChannelDown:
      if (decoder)
        selected_channel_ = std::clamp(selected_channel_ + (command == Command::kChannelDown ? 1 : -1), 0,
                                       std::max(0, decoder->info().channels - 1));
      return false;
    default:
      break;
  }
  const std::vector<ViewEntry>& registry = ViewRegistry();
  for (size_t i = 0; i < registry.size(); ++i)
    if (registry[i].show == command) {
      view_ = i;
      return false;
    }
  transport_.Command(command, key, selected_channel_);
  return false;
}

bool Engine::HandleKeys(Ended& ended) {
  uint16_t key = 0;
  while (io_.PollKey(key))
    if (HandleKey(key, ended)) return true;
  return false;
}

bool Engine::Between(Ended& ended) {
  keyed_ = false;
  if (HandleKeys(ended)) return true;
  // A frame at most every kFrameMs, and at once after a key; the CPU
  // figure only for a frame (the clock is a system call).
  if (page_ && (keyed_ || MonotonicMs() - last_draw_ms_ >= kFrameMs)) {
    cpu_seconds_ = cpu_played_ + ProcessCpuSeconds() - cpu_start_;
    Draw();
  }
  // Awake only for what is due: the ring to fill, the next frame; a key
  // wakes the player at once. Each waking costs more than the decoding
  // between two of them.
  double wait = std::min(kLongestWaitMs, transport_.RefillDueMs());
  if (page_) wait = std::min(wait, last_draw_ms_ + kFrameMs - MonotonicMs());
  io_.WaitKey(std::max(1, static_cast<int>(wait + 0.5)));
  return false;
}

bool Engine::WaitForDevice() {
  // The sound server went away: said once, and nothing more is played into
  // the void. The device is asked for again now and then, keys still act.
  Say("Sound device lost: waiting for it to come back (q quits)");
  for (int waited = 0;; waited += 50) {
    uint16_t key;
    while (io_.PollKey(key))
      if (KeyCommand(key) == Command::kQuit) {
        quit_ = true;
        return false;
      }
    std::string why;
    if (waited % 500 == 0 && transport_.Reopen(why)) {
      Say("Sound device back");
      return true;
    }
    if (page_) Draw();
    io_.SleepMs(50);
  }
}

void Engine::Notice() {
  // Started from VORK, the browser would be back before the lines could be
  // read: they stay a few seconds, or until a key.
  reading_ = -1;
  if (page_) Draw();
  if (!io_.NoticeWaits()) return;
  uint16_t key;
  for (int waited = 0; waited < kNoticeMs && !io_.PollKey(key); waited += 50) io_.SleepMs(50);
}

void Engine::NameHost() {
  host_name_.clear();
  std::string host;
  const std::string& entry = queue_.entry_name(queue_.entry());
  if (io_.Resolve(entry, host)) {
    std::string alias = BaseName(entry, '\\');
    std::string real = BaseName(host, '/');
    if (real != alias) host_name_ = real;
  }
}

int Engine::Run(const Settings& settings, const std::vector<std::string>& messages) {
  settings_ = settings;
  for (const std::string& m : messages) Say(m);
  queue_.Fill(settings_, settings_.seed ? settings_.seed
                         : settings_.random ? SeedFrom(io_.Env("DMP_SEED")) : 0);
  if (queue_.empty()) {
    Say(settings_.lists.empty() ? "Nothing to play: name a play list with @NAME or module files"
                                : "Nothing to play");
    Notice();
    return 1;
  }
  std::string wav_path = io_.Env("DMP_WAV");
  std::string why;
  if (!transport_.Open(settings_, wav_path, why)) {
    if (!wav_path.empty()) {
      io_.Line("Cannot write " + Shown(wav_path) + ": " + why);
      return 1;
    }
    io_.Line("No sound device: " + why);
    Notice();
    return 1;
  }
  bool to_wav = transport_.to_wav();
  if (!to_wav && !settings_.no_screen) page_ = io_.BeginScreen();

  auto between = [this](Ended& ended) { return Between(ended); };
  bool played = false, have = queue_.Forward();
  while (have && !quit_ && !queue_.quit()) {
    if (!transport_.Load(queue_.module().bytes, queue_.subsong(), why)) {
      Say("Skipping ", queue_.TrackName(), ": " + why);
      queue_.LoadFailed();
      have = queue_.Forward();
      continue;
    }
    const ModuleInfo& info = transport_.decoder()->info();
    queue_.Loaded(info.subsong, info.subsongs);
    NameHost();
    played = true;
    if (!page_) {
      std::string line = "Playing " + Shown(queue_.TrackName());
      if (info.subsongs > 1)
        line += " (" + std::to_string(info.subsong + 1) + "/" + std::to_string(info.subsongs) + ")";
      io_.Line(line);
    }
    cpu_start_ = ProcessCpuSeconds();
    Ended ended = transport_.Play(between);
    cpu_played_ += ProcessCpuSeconds() - cpu_start_;
    transport_.Unload();
    switch (ended) {
      case Ended::kNext: have = queue_.Forward(); break;
      case Ended::kPrevious: queue_.Backward(); break;
      case Ended::kNextSubsong: queue_.Forward(true); break;
      case Ended::kPreviousSubsong: queue_.Backward(true); break;
      case Ended::kQuit: quit_ = true; break;
      case Ended::kFailed:
        io_.Line("Cannot write the WAV file: disk full or closed");
        quit_ = failed_ = true;
        break;
      case Ended::kDeviceLost:
        if (WaitForDevice()) have = queue_.Forward();
        break;
      case Ended::kNoDevice:
        io_.Line("No sound device: " + transport_.why());
        quit_ = failed_ = true;
        break;
    }
  }
  bool quit = quit_ || queue_.quit();
  cpu_start_ = ProcessCpuSeconds();
  if (!to_wav && !quit && played) {
    // What the device still holds plays out, unless the user quits.
    // Each look at the device wakes the player: it sleeps as long as the
    // device still has to play, a key still wakes it at once.
    for (int waited = 0; !transport_.drained() && waited < settings_.buffer_ms + 2000;) {
      Ended ended;
      if (HandleKeys(ended) && ended == Ended::kQuit) break;
      int wait = std::clamp(static_cast<int>(transport_.UnheardMs()), 10, 100);
      io_.WaitKey(wait);
      if (!transport_.paused()) waited += wait;
    }
  }
  cpu_seconds_ = cpu_played_ + ProcessCpuSeconds() - cpu_start_;
  if (!transport_.FinishWav()) {
    io_.Line("Cannot write " + Shown(wav_path));
    return 1;
  }
  if (!played && !quit) Notice();
  if (io_.EndsProcess()) transport_.Abandon();  // closing can take tens of milliseconds
  if (page_) io_.EndScreen();
  transport_.Close();
  double music = transport_.music_seconds();
  if (!to_wav && settings_.no_screen && music > 0) {
    char line[128];
    std::snprintf(line, sizeof line, "CPU: %.1f ms per second of music (%.2f%% of one core)",
                  1000.0 * cpu_seconds_ / music, 100.0 * cpu_seconds_ / music);
    io_.Line(line);
  }
  if (failed_) return 1;
  return played || quit ? 0 : 1;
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
