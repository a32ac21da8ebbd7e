// The player on a real sound server: Debian's PulseAudio daemon with a
// null sink, on a socket in the test's scratch directory, played to through
// SDL's pulseaudio driver and heard by recording the sink's monitor.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "outside/player/decoder.h"
#include "outside/player/settings.h"
#include "tests/support/headless.h"

namespace {

constexpr int kRate = 44100;

double NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int out_fd,
            const std::string& log) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
  int err = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (err >= 0) dup2(err, 2);
  dup2(out_fd >= 0 ? out_fd : err, 1);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

void Stop(pid_t& pid, int sig) {
  if (pid <= 0) return;
  kill(pid, sig);
  int status;
  waitpid(pid, &status, 0);
  pid = -1;
}

// The daemon, as the user running the tests (root included), with nothing
// of it outside `dir`.
class PulseServer {
 public:
  explicit PulseServer(const std::string& dir) : dir_(dir) {}
  ~PulseServer() { Kill(); }
  std::string address() const { return "unix:" + dir_ + "/native"; }

  bool Start(std::string& why) {
    unlink((dir_ + "/native").c_str());  // left by a daemon that was killed
    std::vector<std::string> env = {"HOME=" + dir_, "XDG_RUNTIME_DIR=" + dir_,
                                    "PULSE_RUNTIME_PATH=" + dir_ + "/run", "XDG_CONFIG_HOME=" + dir_};
    pid_ = Spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=false",
                  "--disable-shm=true", "--log-target=stderr", "-L", "module-null-sink",
                  "-L", "module-native-protocol-unix socket=" + dir_ + "/native auth-anonymous=1"},
                 env, -1, dir_ + "/pulse.log");
    for (int i = 0; i < 100; ++i) {
      int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::string path = dir_ + "/native";
      std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
      bool up = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
      close(fd);
      if (up) return true;
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    why = "the PulseAudio daemon did not start (see " + dir_ + "/pulse.log)";
    Kill();
    return false;
  }
  void Kill() { Stop(pid_, SIGKILL); }

 private:
  std::string dir_;
  pid_t pid_ = -1;
};

// The null sink's monitor, recorded with the time each block arrived, so
// that a frame's time is known to within the recorder's latency.
class Recorder {
 public:
  Recorder(const std::string& server, const std::string& dir) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = Spawn({"parec", "--server=" + server, "-d", "null.monitor", "--raw", "--format=s16le",
                  "--rate=" + std::to_string(kRate), "--channels=2", "--latency-msec=5"},
                 {}, fds[1], dir + "/parec.log");
    close(fds[1]);
    fd_ = fds[0];
    reader_ = std::thread([this] {
      std::vector<int16_t> buf(4096);
      for (;;) {
        ssize_t n = read(fd_, buf.data(), buf.size() * 2);
        if (n <= 0) break;
        double at = NowMs();
        std::lock_guard<std::mutex> lock(mutex_);
        samples_.insert(samples_.end(), buf.begin(), buf.begin() + n / 2);
        // A frame was recorded no later than the block that holds it came.
        double start = at - static_cast<double>(samples_.size() / 2) * 1000.0 / kRate;
        start_ms_ = samples_.size() == static_cast<size_t>(n / 2) ? start : std::min(start_ms_, start);
      }
    });
  }
  ~Recorder() { Finish(); }
  void Finish() {
    Stop(pid_, SIGTERM);
    if (reader_.joinable()) reader_.join();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  // Left channel; the frame recorded at monotonic time `ms`.
  std::vector<int16_t> Left() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int16_t> left;
    for (size_t i = 0; i < samples_.size(); i += 2) left.push_back(samples_[i]);
    return left;
  }
  // Waits until the monitor has been giving sound for a while: the null
  // sink starts with a long latency and settles on the recorder's.
  bool Flowing() {
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::lock_guard<std::mutex> lock(mutex_);
      if (samples_.size() / 2 > kRate / 2) return true;
    }
    return false;
  }
  double FrameAt(double ms) const { return (ms - start_ms_) * kRate / 1000.0; }
  double MsAt(size_t frame) const { return start_ms_ + static_cast<double>(frame) * 1000.0 / kRate; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::vector<int16_t> samples_;
  double start_ms_ = 0;
};

// Keys at set times from the player's start, with the time each was taken.
class TimedIo : public fixtures::HostIo {
 public:
  struct Key {
    double at_ms;
    uint16_t key;
    double taken_ms = 0;
  };
  std::vector<Key> keys;
  double start_ms = 0, played_from = 0;
  bool PollKey(uint16_t& key) override {
    if (next_ >= keys.size() || NowMs() - start_ms < keys[next_].at_ms) return false;
    keys[next_].taken_ms = NowMs();
    key = keys[next_++].key;
    return true;
  }
  void SleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  std::atomic<size_t> lines_seen{0};
  void Line(const std::string& text) override {
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(text);
  }
  std::mutex mutex;
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex);
    return lines;
  }

 private:
  size_t next_ = 0;
};

// A steady sine (channel 1) over two orders, the second a fifth higher.
std::vector<uint8_t> ToneMod() {
  modgen::Song s;
  s.samples.push_back(modgen::Tone("sine", modgen::Wave::kSine, 32, 8, 4));
  s.AddPattern().at(0, 0) = {24, 1, 0, 0};
  s.AddPattern().at(0, 0) = {31, 1, 0, 0};
  s.orders = {0, 1};
  return modgen::WriteMod(s);
}

// The first frame from `from` where `quiet` frames in a row are near zero.
size_t SilenceFrom(const std::vector<int16_t>& left, size_t from, size_t quiet = 220) {
  size_t run = 0;
  for (size_t i = from; i < left.size(); ++i) {
    run = std::abs(left[i]) < 40 ? run + 1 : 0;
    if (run >= quiet) return i + 1 - quiet;
  }
  return left.size();
}

size_t SoundFrom(const std::vector<int16_t>& left, size_t from) {
  for (size_t i = from; i < left.size(); ++i)
    if (std::abs(left[i]) > 200) return i;
  return left.size();
}

class Pulse : public ::testing::Test {
 protected:
  vt::TempTree tree;
  std::unique_ptr<PulseServer> server;

  void SetUp() override {
    server = std::make_unique<PulseServer>(tree.path());
    std::string why;
    if (!server->Start(why)) GTEST_SKIP() << why;
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    setenv("PULSE_SERVER", server->address().c_str(), 1);
  }
  void TearDown() override {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("PULSE_SERVER");
    server.reset();
  }
  void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    fixtures::WriteFile(tree.path() + "/" + name, bytes);
  }
  int Run(TimedIo& io, const std::string& tail) {
    io.cwd = tree.path();
    io.start_ms = NowMs();
    return dmp::RunPlayer(tail, io);
  }
};

// Each key is heard within 50 ms of being pressed, with two seconds kept
// ready: mute, volume (to nothing, from -A10), pause, and an order ahead.
TEST_F(Pulse, KeysAreHeardWithin50Ms) {
  Put("TONE.MOD", ToneMod());
  struct Case {
    const char* name;
    const char* tail;
    uint16_t key;
    bool to_silence;  // or to the higher note
  };
  const Case cases[] = {
      {"mute", " TONE.MOD -X -L -T2000", 0x0231, true},
      {"volume", " TONE.MOD -X -L -T2000 -A10", 0x0C2D, true},
      {"pause", " TONE.MOD -X -L -T2000", 0x3920, true},
      {"order", " TONE.MOD -X -L -T2000", 0x5100, false},
  };
  Recorder rec(server->address(), tree.path());
  ASSERT_TRUE(rec.Flowing()) << "nothing recorded from the null sink";
  std::vector<TimedIo> runs(std::size(cases));
  for (size_t k = 0; k < std::size(cases); ++k) {
    runs[k].keys = {{1500, cases[k].key}, {1900, 0x011B}};
    runs[k].played_from = NowMs();
    ASSERT_EQ(Run(runs[k], cases[k].tail), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  rec.Finish();
  std::vector<int16_t> left = rec.Left();
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    TimedIo& io = runs[k];
    SCOPED_TRACE(c.name);
    ASSERT_GT(io.keys[0].taken_ms, 0);
    size_t key_frame = static_cast<size_t>(std::max(0.0, rec.FrameAt(io.keys[0].taken_ms)));
    size_t start = SoundFrom(left, static_cast<size_t>(std::max(0.0, rec.FrameAt(io.played_from))));
    ASSERT_LT(start, key_frame) << "the tone plays before the key";
    ASSERT_GT(SilenceFrom(left, start), key_frame - kRate / 10) << "no silence before the key";
    size_t effect;
    if (c.to_silence) {
      effect = SilenceFrom(left, start);
    } else {
      // The fifth above: a period two thirds as long. Found where the
      // zero crossings come that much closer together.
      std::vector<size_t> ups;
      for (size_t i = start + 1; i < left.size(); ++i)
        if (left[i - 1] < 0 && left[i] >= 0) ups.push_back(i);
      ASSERT_GT(ups.size(), 20u);
      double low = static_cast<double>(ups[10] - ups[0]) / 10;
      effect = left.size();
      for (size_t k = 2; k < ups.size(); ++k)
        if (static_cast<double>(ups[k] - ups[k - 2]) / 2 < low * 0.8) {
          effect = ups[k - 2];
          break;
        }
    }
    double late_ms = rec.MsAt(effect) - io.keys[0].taken_ms;
    EXPECT_LT(late_ms, 50) << "heard " << late_ms << " ms after the key";
    EXPECT_GT(late_ms, -20) << "before the key?";
  }
}

// The first note is heard from its first frame: the recording's start is
// the module's own, as rendered without a device.
TEST_F(Pulse, TheFirstNoteIsNotCut) {
  std::vector<uint8_t> bytes = fixtures::TestMod(12, 64);
  Put("A.MOD", bytes);
  dmp::Decoder d;
  dmp::Settings settings;
  settings.rate = kRate;
  settings.no_loop = true;
  std::string why;
  ASSERT_TRUE(d.Load(bytes, settings, 0, why)) << why;
  std::vector<int16_t> rendered(2 * kRate / 10);
  ASSERT_GT(d.Render(rendered.data(), kRate / 10), 0);
  Recorder rec(server->address(), tree.path());
  ASSERT_TRUE(rec.Flowing()) << "nothing recorded from the null sink";
  TimedIo io;
  io.keys = {{600, 0x011B}};
  io.played_from = NowMs();
  ASSERT_EQ(Run(io, " A.MOD -X -L"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  rec.Finish();
  std::vector<int16_t> left = rec.Left();
  size_t onset = SoundFrom(left, static_cast<size_t>(std::max(0.0, rec.FrameAt(io.played_from))));
  size_t own = 0;
  while (own < rendered.size() / 2 && std::abs(rendered[2 * own]) <= 200) ++own;
  ASSERT_LT(onset + 2000, left.size());
  double diff = 0, level = 0;
  for (size_t i = 0; i < 2000; ++i) {
    diff += std::abs(left[onset + i] - rendered[2 * (own + i)]);
    level += std::abs(rendered[2 * (own + i)]);
  }
  EXPECT_LT(diff, level * 0.05) << "the recording begins as the module does";
}

// Twenty seconds with every core busy: the sound never breaks off.
TEST_F(Pulse, NoUnderrunWithEveryCoreBusy) {
  modgen::Song s;
  s.samples.push_back(modgen::Tone("sine", modgen::Wave::kSine, 32, 8, 4));
  s.AddPattern().at(0, 0) = {24, 1, 0, 0};
  s.orders = {0, 0, 0, 0};
  Put("LONG.MOD", modgen::WriteMod(s));
  Recorder rec(server->address(), tree.path());
  ASSERT_TRUE(rec.Flowing()) << "nothing recorded from the null sink";
  std::atomic<bool> busy{true};
  std::vector<std::thread> load;
  for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
    load.emplace_back([&] {
      volatile uint64_t x = 0;
      while (busy.load(std::memory_order_relaxed)) x = x + 1;
    });
  TimedIo io;
  io.keys = {{21000, 0x011B}};
  io.played_from = NowMs();
  int rc = Run(io, " LONG.MOD -X -L");
  busy = false;
  for (std::thread& t : load) t.join();
  ASSERT_EQ(rc, 0);
  rec.Finish();
  std::vector<int16_t> left = rec.Left();
  size_t onset = SoundFrom(left, static_cast<size_t>(std::max(0.0, rec.FrameAt(io.played_from))));
  size_t end = static_cast<size_t>(std::max(0.0, rec.FrameAt(io.keys[0].taken_ms)));
  ASSERT_LT(onset + 20u * kRate, end) << "twenty seconds recorded";
  // A 1 kHz sine is near zero for a few frames at a time; a break in the
  // stream is a run of them.
  size_t gap = SilenceFrom(left, onset, 40);
  EXPECT_GE(gap, onset + 20u * kRate) << "the sound broke off " << (gap - onset) * 1000.0 / kRate << " ms in";
}

// The server killed while a module plays: one line says so, nothing plays
// on into the void, q still ends the player at once; and with the server
// back the player takes up the next entry.
TEST_F(Pulse, AServerThatDiesIsSaidAndPickedUpAgain) {
  Put("TONE.MOD", ToneMod());
  Put("NEXT.MOD", fixtures::TestMod(12, 64));
  for (bool back : {false, true}) {
    SCOPED_TRACE(back ? "the server comes back" : "the server stays away");
    std::string why;
    if (back) {
      ASSERT_TRUE(server->Start(why)) << why;  // the first run killed it
    }
    TimedIo io;
    io.keys = {{back ? 5000.0 : 3000.0, 0x1071}};  // q
    double returned = 0;
    std::thread player([&] {
      Run(io, " TONE.MOD NEXT.MOD -X -L -T500");
      returned = NowMs();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    server->Kill();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    std::vector<std::string> lines = io.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("Sound device lost", 0) == 0; }),
              1)
        << ::testing::PrintToString(lines);
    if (back) {
      EXPECT_TRUE(server->Start(why)) << why;
    }
    player.join();
    ASSERT_GT(io.keys[0].taken_ms, 0);
    EXPECT_LT(returned - io.keys[0].taken_ms, 500) << "q ends it at once";
    lines = io.Lines();
    auto has = [&](const char* start) {
      return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    };
    EXPECT_EQ(has("Sound device back"), back) << ::testing::PrintToString(lines);
    EXPECT_EQ(has("Playing NEXT.MOD"), back) << ::testing::PrintToString(lines);
  }
}

}  // namespace
