// SPDX-License-Identifier: GPL-2.0-or-later
// How long a key takes from the terminal to the program while the clock
// ticks: the BIOS key wait must hand it over at once, well under one tick
// (54.9 ms). The program's terminal is a pty whose other end types keys.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "platform/pc.h"

namespace {

int g_master = -1;
int g_ticks = 0;
void CountTick(pc::IntRegs&) { ++g_ticks; }

void BM_KeyToReturnWhileTicking(benchmark::State& state) {
  using clock = std::chrono::steady_clock;
  pc::set_int_vector(0x1C, CountTick);
  double worst_ms = 0, total_ms = 0;
  int keys = 0;
  for (auto _ : state) {
    // Type the key at a random point between two ticks.
    int offset_us = (keys * 7919) % 54000;
    clock::time_point typed;
    std::thread typist([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(offset_us));
      typed = clock::now();
      if (write(g_master, "a", 1) != 1) std::abort();
    });
    uint16_t key = pc::read_key();
    clock::time_point got = clock::now();
    typist.join();
    benchmark::DoNotOptimize(key);
    double ms = std::chrono::duration<double, std::milli>(got - typed).count();
    worst_ms = std::max(worst_ms, ms);
    total_ms += ms;
    ++keys;
  }
  state.counters["worst_ms"] = worst_ms;
  state.counters["mean_ms"] = total_ms / keys;
  state.counters["tick_ms"] = 54.925;
  state.counters["ticks"] = g_ticks;
}
BENCHMARK(BM_KeyToReturnWhileTicking)->Iterations(200)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  int slave = -1;
  if (openpty(&g_master, &slave, nullptr, nullptr, nullptr) != 0) return 1;
  // The platform's terminal is this pty; its screen output goes nowhere.
  dup2(slave, 0);
  int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  setenv("TERM", "xterm-256color", 1);
  unsetenv("VORK_DISPLAY");
  pc::set_video_mode(3);
  benchmark::Initialize(&argc, argv);
  benchmark::ConsoleReporter reporter;  // on standard error: standard output is the screen
  reporter.SetOutputStream(&std::cerr);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
