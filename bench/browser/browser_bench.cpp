// SPDX-License-Identifier: GPL-2.0-or-later
// The file list on big host directories, beside find(1) on the same
// directory in the same run, and the program's first frame.
//
//   VORK_DISPLAY=headless build/bench/browser/browser_bench
//
// Targets: RebuildFileList within 1.5 times find's time at 10,000 and
// 100,000 entries, growing no worse than n log n (see the complexity line);
// the first frame on 10,000 entries within 50 ms of the program's start; a
// Down or a PgDn (the key and the page drawn after it) costing the same at
// 1,000 and at 100,000 entries.
// Times are wall-clock; the CPU column of the list counts every thread.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "menu/browser/browser.h"
#include "menu/browser/entries.h"
#include "platform/session.h"
#include "platform/terminal/screen_writer.h"
#include "tests/support/headless.h"

namespace {

// One directory of n files per size, made once for the whole run.
const std::string& Directory(int n) {
  static std::map<int, std::string> dirs;
  static vt::TempTree tree;
  auto it = dirs.find(n);
  if (it != dirs.end()) return it->second;
  std::string dir = tree.path() + "/d" + std::to_string(n);
  tree.dir("d" + std::to_string(n));
  for (int i = 0; i < n; i++) {
    std::string path = dir + "/Module number " + std::to_string(i) + ".mod";
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd >= 0) {
      (void)!::write(fd, "xxxxxxx", static_cast<size_t>(1 + i % 7));
      ::close(fd);
    }
  }
  return dirs.emplace(n, dir).first->second;
}

// The list of the directory of n files, browsed as drive C:.
FileEntry* ListOf(int n) {
  setenv("VORK_DRIVES", ("C=" + Directory(n)).c_str(), 1);
  session::reset_for_tests();
  BrowseDir = "C:";
  FileMask = "*.*";
  FileEntry* head = NewFileEntry();
  BuildDriveList();
  BuildFileList(head);
  return head;
}

void BM_RebuildFileList(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  FileEntry* head = ListOf(n);
  for (auto _ : state) {
    RebuildFileList(head);
    benchmark::DoNotOptimize(head->Next);
  }
  state.counters["entries"] = static_cast<double>(LastIndex(head) + 1);
  state.SetComplexityN(n);
  FreeEntriesAfter(head);
  DisposeFileEntry(head);
}
BENCHMARK(BM_RebuildFileList)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()  // the search shares its host lookups among threads
    ->UseRealTime()
    ->Complexity(benchmark::oNLogN);

// One key of the key loop: its move and the page drawn after it, on the
// list of a directory of n files. Down runs from the middle of the list,
// PgDn over the last few hundred entries, where walking the list costs most.
enum ListKey { kDownKey, kPageDownKey };

void ListKeyCost(benchmark::State& state, ListKey key) {
  FileEntry* head = ListOf(static_cast<int>(state.range(0)));
  FileList = head;
  uint32_t last = LastIndex(head);
  uint32_t start = key == kDownKey ? last / 2 : last - 42 * 10;
  CursorIndex = start;
  TopIndex = start;
  for (auto _ : state) {
    if (key == kDownKey)
      CursorDown();
    else
      CursorPageDown();
    DrawFileList(head);
    if (CursorIndex == last) {
      CursorIndex = start;
      TopIndex = start;
    }
  }
  state.counters["entries"] = static_cast<double>(last + 1);
  FileList = nullptr;
  FreeEntriesAfter(head);
  DisposeFileEntry(head);
}

void BM_DownKey(benchmark::State& state) {
  ListKeyCost(state, kDownKey);
}
BENCHMARK(BM_DownKey)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_PageDownKey(benchmark::State& state) {
  ListKeyCost(state, kPageDownKey);
}
BENCHMARK(BM_PageDownKey)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_Find(benchmark::State& state) {
  const std::string& dir = Directory(static_cast<int>(state.range(0)));
  std::string command = "find '" + dir + "' -maxdepth 1 -printf '%s\\n' >/dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("find failed");
  }
}
BENCHMARK(BM_Find)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The whole run of the program up to its first key wait and out: an upper
// bound for the time from its start to the first full frame.
void BM_FirstFrame(benchmark::State& state) {
  const std::string& dir = Directory(static_cast<int>(state.range(0)));
  vt::TempTree home;
  home.file("VORK.CFG", "C:\\\r\n\r\nDMP.EXE\r\n0\r\n");
  vt::Options o;
  o.drives = "C=" + dir + ";D=" + home.path();
  o.cwd = home.path();
  for (auto _ : state) {
    vt::Result run = vt::RunHeadless(o);
    if (run.frames.empty()) state.SkipWithError("no frame");
  }
}
BENCHMARK(BM_FirstFrame)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bytes an xterm-256color terminal gets for one Down key on a full page
// (target at most 150): the terminal writer turns the page shown before the
// key into the page shown after it.
void BM_DownKeyBytes(benchmark::State& state) {
  const std::string& dir = Directory(1000);
  vt::TempTree home;
  home.file("VORK.CFG", "C:\\\r\n\r\nDMP.EXE\r\n0\r\n");
  vt::Options o;
  o.drives = "C=" + dir + ";D=" + home.path();
  o.cwd = home.path();
  o.keys = "Down Down Down Down Down";
  vt::Result run = vt::RunHeadless(o);
  std::vector<const vt::Frame*> waits;
  for (const vt::Frame& f : run.frames)
    if (f.reason == 'K') waits.push_back(&f);
  if (waits.size() < 2) {
    state.SkipWithError("fewer than two key waits");
    return;
  }
  const vt::Frame& before = *waits[waits.size() - 2];
  const vt::Frame& after = *waits.back();
  auto caps = terminal::terminfo_caps("xterm-256color", true);
  size_t bytes = 0;
  for (auto _ : state) {
    std::array<uint16_t, pc::kCells> cells = before.cells;
    bool valid = true;
    uint8_t col = before.cursor_col, row = before.cursor_row;
    bool visible = before.cursor_visible;
    terminal::Shown shown{cells.data(), &valid, &col, &row, &visible};
    terminal::WriterState writer;
    writer.row = before.cursor_row;
    writer.col = before.cursor_col;
    backend::Screen screen{after.cells.data(), after.cursor_col, after.cursor_row,
                           after.cursor_visible};
    std::string out;
    terminal::write_page(*caps, writer, shown, screen, out);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DownKeyBytes)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
