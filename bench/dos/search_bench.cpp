// SPDX-License-Identifier: GPL-2.0-or-later
// find_first / find_next over host directories of 1,000, 10,000 and 100,000
// entries, each time from a cold directory table, beside `find DIR
// -maxdepth 1 -printf '%s\n'` on the same directory: the counters host_ms
// and ratio (our time over find's) print in the same line. Path resolution
// in a large directory is measured warm: it must not list it again.
//
// The directories are made once under $TMPDIR (or /tmp) and kept.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "platform/dos.h"
#include "platform/dos/fs.h"
#include "platform/host.h"
#include "platform/session.h"

namespace {

std::string base_dir() {
  const char* t = getenv("TMPDIR");
  return std::string(t && *t ? t : "/tmp") + "/vork-bench-dos";
}

// Two names in three are long host names that need an alias.
std::string entry_name(int i) {
  char buf[64];
  if (i % 3 == 0)
    std::snprintf(buf, sizeof buf, "T%07d.MOD", i);
  else
    std::snprintf(buf, sizeof buf, "Track %06d - Some Artist.mod", i);
  return buf;
}

std::string make_dir(int n) {
  std::string dir = base_dir() + "/d" + std::to_string(n);
  std::string done = dir + ".complete";
  struct stat st;
  if (stat(done.c_str(), &st) == 0) return dir;
  mkdir(base_dir().c_str(), 0755);
  mkdir(dir.c_str(), 0755);
  for (int i = 0; i < n; ++i) {
    int fd = open((dir + "/" + entry_name(i)).c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd >= 0) {
      if (write(fd, "x", static_cast<size_t>(i % 7)) < 0) break;
      close(fd);
    }
  }
  close(open(done.c_str(), O_CREAT | O_WRONLY, 0644));
  // Let the directory's change settle so that its table may be kept.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return dir;
}

void mount(const std::string& dir) {
  setenv("VORK_DRIVES", ("C=" + dir).c_str(), 1);
  session::reset_for_tests();
}

double host_find_ms(const std::string& dir) {
  static std::map<std::string, double> known;
  auto it = known.find(dir);
  if (it != known.end()) return it->second;
  std::string cmd = "find '" + dir + "' -maxdepth 1 -printf '%s\\n' > /dev/null";
  double best = 1e300;
  for (int i = 0; i < 5; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) return 0;
    double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (ms < best) best = ms;
  }
  known[dir] = best;
  return best;
}

void BM_FindAll(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  std::string dir = make_dir(n);
  mount(dir);
  double find_ms = host_find_ms(dir);
  dos::FindData fd;
  dos::set_dta(&fd);
  size_t found = 0;
  double our_ms = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    dosfs::forget_all_dirs();
    found = 0;
    for (dos::Error e = dos::find_first("C:\\*.*", 0x3F); e == dos::kOk; e = dos::find_next())
      ++found;
    benchmark::DoNotOptimize(found);
    our_ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["entries"] = static_cast<double>(found);
  state.counters["host_ms"] = find_ms;
  state.counters["ratio"] = our_ms / static_cast<double>(state.iterations()) / find_ms;
}
// Wall-clock time, as find's is; the CPU column counts the search's threads.
BENCHMARK(BM_FindAll)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_ResolveInLargeDir(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  std::string dir = make_dir(n);
  mount(dir);
  std::string dos_name;
  {
    // The first alias: resolving it looks the long name up.
    dos::FindData fd;
    dos::set_dta(&fd);
    for (dos::Error e = dos::find_first("C:\\*.MOD", 0); e == dos::kOk; e = dos::find_next())
      if (std::strchr(fd.name, '~')) break;
    dos_name = std::string("C:\\") + fd.name;
  }
  std::string host;
  for (auto _ : state) {
    dos::Error e = host::resolve(dos_name.c_str(), host);
    benchmark::DoNotOptimize(e);
  }
}
BENCHMARK(BM_ResolveInLargeDir)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
