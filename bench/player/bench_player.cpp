// SPDX-License-Identifier: GPL-2.0-or-later
// Renders the same modules to WAV with DMP.EXE, openmpt123 and xmp in the
// same run, and reports each one's CPU time (of the child processes) per
// second of music and the ratios, at each of the player's two
// interpolations.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "modgen.h"
#include "outside/player/decoder.h"
#include "outside/player/screen.h"
#include "outside/player/settings.h"
#include "outside/player/tap.h"
#include "outside/player/view.h"
#include "tests/support/spawn.h"

extern char** environ;

namespace {

std::string g_dir;

// Eight channels, every other row a note on each, from the saw and the
// pluck in turn; each pattern's notes shifted by `step` from the last.
modgen::Song BusySong(const char* title, int patterns, int step, int shift) {
  modgen::Song s;
  s.channels = 8;
  s.title = title;
  s.samples.push_back(modgen::Tone("saw", modgen::Wave::kSaw, 32, 64, 32));
  s.samples.push_back(modgen::Pluck("pluck", modgen::Wave::kSquare, 32, 8000, 3.0));
  for (int p = 0; p < patterns; ++p) {
    modgen::Pattern& pat = s.AddPattern();
    for (int r = 0; r < modgen::kRows; r += 2)
      for (int ch = 0; ch < 8; ++ch) pat.at(r, ch) = {(r + ch * 5 + p * step + shift) % 36, 1 + ch % 2, 0, 0};
    s.orders.push_back(p);
  }
  return s;
}

void WriteModule(const std::string& name, const modgen::Song& s) {
  std::vector<uint8_t> bytes = modgen::WriteMod(s);
  std::FILE* f = std::fopen((g_dir + "/" + name).c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// A busy eight-channel module: every channel playing, a few minutes long.
void MakeModules() {
  char t[] = "/tmp/vork-bench-XXXXXX";
  g_dir = mkdtemp(t);
  for (int k = 0; k < 2; ++k) {
    modgen::Song s = BusySong("bench", 8, 3, k);
    for (int rep = 0; rep < 3; ++rep)
      for (int p = 0; p < 8; ++p) s.orders.push_back(p);
    WriteModule("B" + std::to_string(k) + ".MOD", s);
  }
}

// The middle of the runs; -1 when any failed.
double Median(std::vector<double> runs) {
  if (runs.empty() || *std::min_element(runs.begin(), runs.end()) < 0) return -1;
  std::sort(runs.begin(), runs.end());
  size_t n = runs.size();
  return n % 2 ? runs[n / 2] : (runs[n / 2 - 1] + runs[n / 2]) / 2;
}

double Seconds(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double ChildCpuSeconds() {
  rusage u;
  getrusage(RUSAGE_CHILDREN, &u);
  return Seconds(u);
}

// This process's environment with `extra` after it.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// Starts `args` (looked up on PATH) with the environment `env`, standard
// input empty, standard output into `out` (-1: thrown away) and standard
// error thrown away, in `cwd` when one is named: its process id, or -1.
pid_t Start(std::vector<std::string> args, std::vector<std::string> env, int out = -1,
            const std::string& cwd = "") {
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  if (out >= 0)
    posix_spawn_file_actions_adddup2(&fa, out, 1);
  else
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

double Run(std::vector<std::string> args, const std::vector<std::string>& extra_env) {
  double before = ChildCpuSeconds();
  vt::Spawned ran = vt::RunAndWait(std::move(args), {g_dir, EnvironmentWith(extra_env), false});
  // A renderer that failed would look fast: its time does not count.
  if (ran.code != 0) return -1;
  return ChildCpuSeconds() - before;
}

// DMP_BENCH_PLAYER names another build of the player to compare with.
std::string Player() {
  const char* other = std::getenv("DMP_BENCH_PLAYER");
  return other && *other ? other : std::string(VORK_DOS_DIR) + "/DMP.EXE";
}

double Ours(bool quality) {
  std::vector<std::string> args = {Player(), "B0.MOD", "B1.MOD",
                                   "-S44100", "-L"};
  if (quality) args.push_back("-Q");
  return Run(args, {"VORK_DISPLAY=headless", "DMP_WAV=" + g_dir + "/ours.wav"});
}

// The same work: 16-bit output, no dither, the same interpolation (8 taps
// for -Q, linear without it).
double Theirs(bool quality) {
  return Run({"openmpt123", "--batch", "--quiet", "--force", "--samplerate", "44100", "--repeat",
              "0", "--no-float", "--dither", "0", "--filter", quality ? "8" : "2", "--render", "B0.MOD",
              "B1.MOD"},
             {});
}

// xmp has no 8-tap filter: its spline is the nearest to it.
double Xmp(bool quality) {
  return Run({"xmp", "--quiet", "--nocmd", "-f", "44100", "-i", quality ? "spline" : "linear", "-o",
              g_dir + "/xmp.raw", "B0.MOD", "B1.MOD"},
             {});
}

// Both modules: 8 patterns played four times each, 64 rows at speed 6, 125 BPM.
constexpr double kMusicSeconds = 2 * 32 * 64 * 6 * 0.02;

void Compare(benchmark::State& state, bool quality) {
  double ours = 0, theirs = 0, xmp = 0;
  bool have_xmp = true;
  for (auto _ : state) {
    double a = Ours(quality), b = Theirs(quality), c = Xmp(quality);
    if (a < 0 || b < 0) {
      state.SkipWithError(a < 0 ? "DMP.EXE failed" : "openmpt123 failed");
      return;
    }
    ours += a;
    theirs += b;
    if (c < 0) have_xmp = false;
    xmp += c;
  }
  double n = static_cast<double>(state.iterations());
  state.counters["dmp_cpu_ms_per_music_s"] = ours / n / kMusicSeconds * 1000;
  state.counters["openmpt123_cpu_ms_per_music_s"] = theirs / n / kMusicSeconds * 1000;
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
  if (have_xmp) {
    state.counters["xmp_cpu_ms_per_music_s"] = xmp / n / kMusicSeconds * 1000;
    state.counters["ratio_to_xmp"] = xmp > 0 ? ours / xmp : 0;
  }
}

void BM_RenderQuality(benchmark::State& state) {
  Compare(state, true);
}
void BM_RenderLinear(benchmark::State& state) {
  Compare(state, false);
}
BENCHMARK(BM_RenderQuality)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderLinear)->Iterations(3)->Unit(benchmark::kMillisecond);

// Real-time playback: the player paced by SDL's dummy audio device (which
// takes samples at the device rate, as a sound card does) with no screen;
// the CPU it uses for each second of music.
void BM_RealTimePlayback(benchmark::State& state) {
  modgen::Song s;
  s.channels = 8;
  s.title = "realtime";
  s.samples.push_back(modgen::Pluck("pluck", modgen::Wave::kSquare, 32, 8000, 3.0));
  modgen::Pattern& pat = s.AddPattern();
  for (int r = 0; r < modgen::kRows; r += 2)
    for (int ch = 0; ch < 8; ++ch) pat.at(r, ch) = {(r + ch * 5) % 36, 1, 0, 0};
  s.orders.push_back(0);
  WriteModule("RT.MOD", s);
  const double music_s = 64 * 6 * 0.02;  // one pattern at speed 6, 125 BPM
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    double used = Run({std::string(VORK_DOS_DIR) + "/DMP.EXE", "RT.MOD", "-S44100", "-L", "-X"},
                      {"VORK_DISPLAY=terminal", "SDL_AUDIODRIVER=dummy"});
    if (used < 0) {
      state.SkipWithError("DMP.EXE failed");
      return;
    }
    cpu += used;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  double n = static_cast<double>(state.iterations());
  state.counters["music_s"] = music_s;
  state.counters["wall_s"] = wall / n;
  state.counters["cpu_ms_per_music_s"] = cpu / n / music_s * 1000;
}
BENCHMARK(BM_RealTimePlayback)->Iterations(1)->Unit(benchmark::kMillisecond);

// Real-time play through a sound server, as a listener has it: a PulseAudio
// daemon of the benchmark's own with a null sink, on a socket in the
// scratch directory, played into by the player in a terminal (its levels
// view, its spectrum view), by the player with no screen, by openmpt123 and
// by xmp, one after the other; the CPU each uses per second of music.
class SoundServer {
 public:
  SoundServer() {
    dir_ = g_dir + "/pulse";
    std::string cmd = "mkdir -p " + dir_ + "/run";
    if (std::system(cmd.c_str()) != 0) return;
    std::vector<std::string> args = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                                     "-L", "module-null-sink", "-L",
                                     "module-native-protocol-unix socket=" + dir_ + "/sock auth-anonymous=1"};
    pid_ = Start(std::move(args), {"HOME=" + dir_, "PULSE_RUNTIME_PATH=" + dir_ + "/run",
                                   "XDG_RUNTIME_DIR=" + dir_, "PATH=/usr/bin:/bin"});
    struct stat st;
    for (int i = 0; pid_ > 0 && i < 100 && stat((dir_ + "/sock").c_str(), &st) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    up_ = pid_ > 0 && stat((dir_ + "/sock").c_str(), &st) == 0;
  }
  ~SoundServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool up() const { return up_; }
  std::vector<std::string> Env() const {
    return {"PULSE_SERVER=unix:" + dir_ + "/sock", "HOME=" + dir_};
  }

 private:
  std::string dir_;
  pid_t pid_ = -1;
  bool up_ = false;
};

// The player in an 80 x 25 pseudo-terminal, `keys` typed once it has
// started; what it writes is read and thrown away as a terminal would show
// it. The CPU of the player alone.
double RunInTerminal(const std::vector<std::string>& args, const std::vector<std::string>& extra_env,
                     const std::string& keys) {
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) return -1;
  if (pid == 0) {
    if (chdir(g_dir.c_str()) != 0) _exit(127);
    for (const auto& e : extra_env) putenv(const_cast<char*>(e.c_str()));
    setenv("TERM", "xterm-256color", 1);
    setenv("VORK_DISPLAY", "terminal", 1);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  auto start = std::chrono::steady_clock::now();
  bool typed = keys.empty();
  char buf[4096];
  for (;;) {
    if (!typed && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300)) {
      typed = write(master, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size());
    }
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 50) > 0 && read(master, buf, sizeof buf) <= 0) break;
  }
  int status = 0;
  rusage u{};
  wait4(pid, &status, 0, &u);
  close(master);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return Seconds(u);
}

// Eight channels, every one busy, two patterns at speed 6 and 125 BPM.
constexpr double kLiveMusicSeconds = 2 * 64 * 6 * 0.02;

void MakeLiveModule() { WriteModule("LIVE.MOD", BusySong("live", 2, 7, 0)); }

void BM_LivePlay(benchmark::State& state) {
  bool quality = state.range(0) != 0;
  SoundServer server;
  if (!server.up()) {
    state.SkipWithError("no PulseAudio daemon could be started");
    return;
  }
  MakeLiveModule();
  std::vector<std::string> env = server.Env();
  std::vector<std::string> dmp = {Player(), "LIVE.MOD", "-S44100", "-L"};
  if (quality) dmp.push_back("-Q");
  std::vector<std::string> quiet = dmp;
  quiet.push_back("-X");
  // Each player once per iteration, in turn, so that a slow spell of the
  // machine falls on all of them; the median of each is shown.
  std::vector<double> levels_runs, spectrum_runs, no_screen_runs, openmpt_runs, meters_runs, xmp_runs;
  std::vector<std::string> openmpt_args = {"openmpt123", "--samplerate", "44100", "--filter", quality ? "8" : "2",
                                           "--dither", "0", "LIVE.MOD"};
  // openmpt123 drawing nothing, and in the same terminal with its own
  // progress line and peak meters, the nearest it has to a levels view.
  std::vector<std::string> openmpt_quiet = openmpt_args, openmpt_meters = openmpt_args;
  openmpt_quiet.insert(openmpt_quiet.begin() + 1, {"--batch", "--quiet"});
  openmpt_meters.insert(openmpt_meters.begin() + 1, {"--ui", "--progress", "--meters"});
  for (auto _ : state) {
    levels_runs.push_back(RunInTerminal(dmp, env, ""));
    spectrum_runs.push_back(RunInTerminal(dmp, env, "a"));
    no_screen_runs.push_back(Run(quiet, env));
    openmpt_runs.push_back(Run(openmpt_quiet, env));
    meters_runs.push_back(RunInTerminal(openmpt_meters, env, ""));
    xmp_runs.push_back(
        Run({"xmp", "--quiet", "-d", "pulseaudio", "-f", "44100", "-i", quality ? "spline" : "linear", "LIVE.MOD"},
            env));
  }
  double levels = Median(levels_runs), spectrum = Median(spectrum_runs), no_screen = Median(no_screen_runs),
         openmpt = Median(openmpt_runs), meters = Median(meters_runs), xmp = Median(xmp_runs);
  if (levels < 0 || spectrum < 0 || no_screen < 0) {
    state.SkipWithError("DMP.EXE failed");
    return;
  }
  auto per_second = [](double cpu) { return cpu < 0 ? -1 : cpu / kLiveMusicSeconds * 1000; };
  state.counters["dmp_levels_ms"] = per_second(levels);
  state.counters["dmp_spectrum_ms"] = per_second(spectrum);
  state.counters["dmp_no_screen_ms"] = per_second(no_screen);
  state.counters["openmpt123_ms"] = per_second(openmpt);
  state.counters["openmpt123_meters_ms"] = per_second(meters);
  state.counters["xmp_ms"] = per_second(xmp);
  if (openmpt > 0) {
    state.counters["levels_ratio"] = levels / openmpt;
    state.counters["spectrum_ratio"] = spectrum / openmpt;
  }
  if (meters > 0) {
    state.counters["levels_ratio_meters"] = levels / meters;
    state.counters["spectrum_ratio_meters"] = spectrum / meters;
  }
}
BENCHMARK(BM_LivePlay)->Arg(1)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond);

// From a player's start to its first sound at the sink: the sink's monitor
// is recorded all along, and the first block with a sample above the
// floor, as it arrives, ends the wait. The recorder's own delay is the same
// for every player.
class Recorder {
 public:
  // `latency_ms` is what the recorder asks of the server; the sink then
  // mixes at least that often.
  Recorder(const std::vector<std::string>& env, int latency_ms) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = Start({"parec", "--raw", "--format=s16le", "--rate=44100", "--channels=2",
                  "--latency-msec=" + std::to_string(latency_ms), "-d", "@DEFAULT_MONITOR@"},
                 EnvironmentWith(env), out[1]);
    close(out[1]);
    fd_ = out[0];
  }
  ~Recorder() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  // Reads what has come, and throws it away.
  void Drain() {
    char buf[65536];
    pollfd p{fd_, POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && read(fd_, buf, sizeof buf) > 0) {
    }
  }
  // Seconds from `start` to the first block above the floor; -1 if none
  // comes within `limit_s`.
  double FirstSound(std::chrono::steady_clock::time_point start, double limit_s) {
    int16_t buf[4096];
    for (;;) {
      double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (waited > limit_s) return -1;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return -1;
      for (ssize_t i = 0; i < n / 2; ++i)
        if (buf[i] > 256 || buf[i] < -256)
          return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
  }
  bool up() const { return pid_ > 0 && fd_ >= 0; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
};

// Starts `args` and answers the seconds to its first sound; the player is
// then stopped.
double StartToSound(Recorder& recorder, const std::vector<std::string>& args, const std::vector<std::string>& extra) {
  std::vector<std::string> env = EnvironmentWith(extra);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  recorder.Drain();
  auto start = std::chrono::steady_clock::now();
  pid_t pid = Start(args, std::move(env), -1, g_dir);
  if (pid < 0) return -1;
  double took = recorder.FirstSound(start, 5.0);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return took;
}

// One frame of the player's page as it is drawn while the live module
// plays: with the levels (0) or the spectrum (1). Part of every frame's
// cost in real-time play, the terminal's writing and the waking aside.
void BM_DrawScreen(benchmark::State& state) {
  dmp::Decoder decoder;
  dmp::Settings settings;
  std::string why;
  if (!decoder.Load(modgen::WriteMod(BusySong("live", 2, 7, 0)), settings, 0, why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  constexpr int kFrames = 4096;
  std::vector<int16_t> sound(kFrames * 2);
  dmp::SoundTap tap;
  std::vector<std::string> list = {"C:\\MUSIC\\LIVE.MOD"};
  std::deque<dmp::Message> messages;
  std::unique_ptr<dmp::View> spectrum = dmp::MakeSpectrumView();
  std::vector<uint16_t> page(80 * 25);
  dmp::ScreenModel m;
  m.file = "C:\\MUSIC\\LIVE.MOD";
  m.info = &decoder.info();
  m.decoder = &decoder;
  m.list = &list;
  m.messages = &messages;
  m.tap = &tap;
  m.rate = settings.rate;
  m.view = state.range(0) ? spectrum.get() : nullptr;
  for (auto _ : state) {
    state.PauseTiming();
    decoder.Render(sound.data(), kFrames / 2);  // what plays between two frames, about 50 ms
    tap.Add(sound.data(), kFrames / 2);
    m.position = decoder.position();
    m.heard_frame = tap.total();
    state.ResumeTiming();
    dmp::DrawScreen(page.data(), m);
    benchmark::DoNotOptimize(page.data());
  }
}
BENCHMARK(BM_DrawScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_StartToFirstSound(benchmark::State& state) {
  SoundServer server;
  if (!server.up()) {
    state.SkipWithError("no PulseAudio daemon could be started");
    return;
  }
  MakeLiveModule();
  std::vector<std::string> env = server.Env();
  Recorder recorder(env, static_cast<int>(state.range(1)));
  if (!recorder.up()) {
    state.SkipWithError("parec could not record the sink");
    return;
  }
  // The sink's first sound after the server starts comes late whoever
  // plays it: one start is made and not counted.
  StartToSound(recorder, {"xmp", "--quiet", "-d", "pulseaudio", "LIVE.MOD"}, env);
  // Each at the same interpolation, as in BM_LivePlay: libopenmpt builds
  // its filter tables again when the interpolation is not its default.
  bool quality = state.range(0) != 0;
  std::vector<std::string> dmp_args = {Player(), "LIVE.MOD", "-S44100", "-L", "-X"};
  if (quality) dmp_args.push_back("-Q");
  double dmp = 0, openmpt = 0, xmp = 0;
  int n = 0;
  for (auto _ : state) {
    openmpt += StartToSound(recorder,
                            {"openmpt123", "--batch", "--quiet", "--samplerate", "44100", "--filter",
                             quality ? "8" : "2", "--dither", "0", "LIVE.MOD"},
                            env);
    xmp += StartToSound(
        recorder, {"xmp", "--quiet", "-d", "pulseaudio", "-f", "44100", "-i", quality ? "spline" : "linear", "LIVE.MOD"},
        env);
    dmp += StartToSound(recorder, dmp_args, env);
    ++n;
  }
  state.counters["dmp_ms"] = dmp / n * 1000;
  state.counters["openmpt123_ms"] = openmpt / n * 1000;
  state.counters["xmp_ms"] = xmp / n * 1000;
}
// A recorder asking 5 ms makes the sink mix every 5 ms; one asking 40 ms
// leaves it mixing as the players' own streams ask, as in a session where
// nothing else records. A sound that goes in ahead of what the sink has
// mixed is heard at its next round.
BENCHMARK(BM_StartToFirstSound)
    ->ArgNames({"quality", "recorder_ms"})
    ->Args({1, 5})
    ->Args({0, 5})
    ->Args({1, 40})
    ->Args({0, 40})
    ->Iterations(12)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  MakeModules();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::string cmd = "rm -rf " + g_dir;
  return std::system(cmd.c_str()) == 0 ? 0 : 1;
}
