// SPDX-License-Identifier: GPL-2.0-or-later
// A PulseAudio daemon with a null sink in a test's scratch directory, the
// sink's monitor recorded, and keys given to the player at set times.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "tests/support/headless.h"

namespace pulse {

inline constexpr int kRate = 44100;

inline double NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

inline pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int out_fd,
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

inline void Stop(pid_t& pid, int sig) {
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
// that a frame's time is known to within the recorder's latency. The sink
// mixes at least as often as that latency asks: a recorder asking 40 ms
// leaves it mixing every 15 ms, as the player's own stream asks.
class Recorder {
 public:
  Recorder(const std::string& server, const std::string& dir, int latency_ms = 5) : latency_ms_(latency_ms) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = Spawn({"parec", "--server=" + server, "-d", "null.monitor", "--raw", "--format=s16le",
                  "--rate=" + std::to_string(kRate), "--channels=2",
                  "--latency-msec=" + std::to_string(latency_ms)},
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
  // The first frame that can have been recorded at `ms` or later: frame
  // times are known only to within the latency.
  size_t EarliestFrameAt(double ms) const {
    return static_cast<size_t>(std::max(0.0, FrameAt(ms) - 3.0 * latency_ms_ * kRate / 1000));
  }

 private:
  int latency_ms_;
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
  // A key wakes the player as a terminal's would.
  bool WaitKey(int ms) override {
    double until = NowMs() + ms;
    if (next_ < keys.size()) until = std::min(until, start_ms + keys[next_].at_ms);
    double left = until - NowMs();
    if (left > 0) std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(left * 1000)));
    return next_ < keys.size() && NowMs() - start_ms >= keys[next_].at_ms;
  }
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
inline std::vector<uint8_t> ToneMod() {
  modgen::Song s;
  s.samples.push_back(modgen::Tone("sine", modgen::Wave::kSine, 32, 8, 4));
  s.AddPattern().at(0, 0) = {24, 1, 0, 0};
  s.AddPattern().at(0, 0) = {31, 1, 0, 0};
  s.orders = {0, 1};
  return modgen::WriteMod(s);
}

// The first frame from `from` where `quiet` frames in a row are near zero.
inline size_t SilenceFrom(const std::vector<int16_t>& left, size_t from, size_t quiet = 220) {
  size_t run = 0;
  for (size_t i = from; i < left.size(); ++i) {
    run = std::abs(left[i]) < 40 ? run + 1 : 0;
    if (run >= quiet) return i + 1 - quiet;
  }
  return left.size();
}

inline size_t SoundFrom(const std::vector<int16_t>& left, size_t from) {
  for (size_t i = from; i < left.size(); ++i)
    if (std::abs(left[i]) > 200) return i;
  return left.size();
}

// The two ways the player reaches the server: its own PulseAudio client,
// as a user gets it, and SDL's pulseaudio driver, as SDL_AUDIODRIVER asks.
enum class Way { kDirect, kSdl };

inline std::string WayName(const ::testing::TestParamInfo<Way>& info) {
  return info.param == Way::kDirect ? "Direct" : "Sdl";
}

class Pulse : public ::testing::TestWithParam<Way> {
 protected:
  vt::TempTree tree;
  std::unique_ptr<PulseServer> server;

  void SetUp() override {
    server = std::make_unique<PulseServer>(tree.path());
    std::string why;
    if (!server->Start(why)) GTEST_SKIP() << why;
    if (GetParam() == Way::kSdl)
      setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
    else
      unsetenv("SDL_AUDIODRIVER");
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

}  // namespace pulse
