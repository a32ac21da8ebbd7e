// Renders the same modules to WAV with DMP.EXE and with openmpt123 in the
// same run, and reports each one's CPU time (of the child processes) and
// their ratio, at each of the player's two interpolations.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "modgen.h"
#include "tests/support/spawn.h"

extern char** environ;

namespace {

std::string g_dir;

// A busy eight-channel module: every channel playing, a few minutes long.
void MakeModules() {
  char t[] = "/tmp/vork-bench-XXXXXX";
  g_dir = mkdtemp(t);
  for (int k = 0; k < 2; ++k) {
    modgen::Song s;
    s.channels = 8;
    s.title = "bench";
    s.samples.push_back(modgen::Tone("saw", modgen::Wave::kSaw, 32, 64, 32));
    s.samples.push_back(modgen::Pluck("pluck", modgen::Wave::kSquare, 32, 8000, 3.0));
    for (int p = 0; p < 8; ++p) {
      modgen::Pattern& pat = s.AddPattern();
      for (int r = 0; r < modgen::kRows; r += 2)
        for (int ch = 0; ch < 8; ++ch)
          pat.at(r, ch) = {(r + ch * 5 + p * 3 + k) % 36, 1 + (ch % 2), 0, 0};
      s.orders.push_back(p);
    }
    for (int rep = 0; rep < 3; ++rep)
      for (int p = 0; p < 8; ++p) s.orders.push_back(p);
    std::vector<uint8_t> bytes = modgen::WriteMod(s);
    std::string path = g_dir + "/B" + std::to_string(k) + ".MOD";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

double ChildCpuSeconds() {
  rusage u;
  getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double Run(const std::vector<std::string>& args, const std::vector<std::string>& extra_env) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  double before = ChildCpuSeconds();
  // A renderer that failed would look fast: its time does not count.
  if (vt::RunAndWait(args, {.cwd = g_dir, .env = env}).code != 0) return -1;
  return ChildCpuSeconds() - before;
}

// DMP_BENCH_PLAYER names another build of the player to compare with.
std::string Player() {
  const char* other = std::getenv("DMP_BENCH_PLAYER");
  return other && *other ? other : std::string(VORK_DOS_DIR) + "/DMP.EXE";
}

double Ours(bool quality) {
  std::vector<std::string> args = {Player(), "B0.MOD", "B1.MOD", "-S44100", "-L"};
  if (quality) args.push_back("-Q");
  return Run(args, {"VORK_DISPLAY=headless", "DMP_WAV=" + g_dir + "/ours.wav"});
}

// The same work: 16-bit output, no dither, the same interpolation (8 taps
// for -Q, linear without it).
double Theirs(bool quality) {
  return Run({"openmpt123", "--batch", "--quiet", "--force", "--samplerate", "44100", "--repeat",
              "0", "--no-float", "--dither", "0", "--filter", quality ? "8" : "2", "--render",
              "B0.MOD", "B1.MOD"},
             {});
}

void Compare(benchmark::State& state, bool quality) {
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    double a = Ours(quality), b = Theirs(quality);
    if (a < 0 || b < 0) {
      state.SkipWithError(a < 0 ? "DMP.EXE failed" : "openmpt123 failed");
      return;
    }
    ours += a;
    theirs += b;
  }
  state.counters["dmp_cpu_s"] = ours / static_cast<double>(state.iterations());
  state.counters["openmpt123_cpu_s"] = theirs / static_cast<double>(state.iterations());
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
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
  std::vector<uint8_t> bytes = modgen::WriteMod(s);
  std::string path = g_dir + "/RT.MOD";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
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

}  // namespace

int main(int argc, char** argv) {
  MakeModules();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::string cmd = "rm -rf " + g_dir;
  return std::system(cmd.c_str()) == 0 ? 0 : 1;
}
