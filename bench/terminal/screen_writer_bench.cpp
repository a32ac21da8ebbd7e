// SPDX-License-Identifier: GPL-2.0-or-later
// Bytes the terminal gets for one Down key in the browser: the highlight bar
// leaves one row of the file list and lands on the next. The first page is a
// dense stand-in with a bar of another foreground; the second is drawn the
// way the menu program draws its list.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include "platform/terminal/screen_writer.h"

namespace {

using namespace terminal;

constexpr uint8_t kWindow = 0x1F, kBar = 0x30, kMenu = 0x70;
constexpr int kListTop = 2, kListRows = 21, kColumnLeft[2] = {3, 41}, kBarWidth = 36;

void put(uint16_t* page, int row, int col, uint8_t attr, const char* text) {
  for (; *text && col < pc::kColumns; ++text, ++col)
    page[row * pc::kColumns + col] = static_cast<uint16_t>(attr << 8 | static_cast<uint8_t>(*text));
}

void fill(uint16_t* page, int row, int left, int right, uint8_t attr, uint8_t ch) {
  for (int col = left; col <= right; ++col)
    page[row * pc::kColumns + col] = static_cast<uint16_t>(attr << 8 | ch);
}

// A browser page: menu bar, framed window with 42 entries in two columns,
// status line.
void browser_page(uint16_t* page) {
  fill(page, 0, 0, 79, kMenu, ' ');
  put(page, 0, 2, kMenu, "File  Options  Advanced");
  for (int row = 1; row <= 23; ++row) {
    fill(page, row, 0, 79, kWindow, ' ');
    page[row * pc::kColumns] = static_cast<uint16_t>(kWindow << 8 | 0xBA);
    page[row * pc::kColumns + 79] = static_cast<uint16_t>(kWindow << 8 | 0xBA);
  }
  fill(page, 1, 1, 78, kWindow, 0xCD);
  fill(page, 23, 1, 78, kWindow, 0xCD);
  page[1 * pc::kColumns] = static_cast<uint16_t>(kWindow << 8 | 0xC9);
  page[1 * pc::kColumns + 79] = static_cast<uint16_t>(kWindow << 8 | 0xBB);
  page[23 * pc::kColumns] = static_cast<uint16_t>(kWindow << 8 | 0xC8);
  page[23 * pc::kColumns + 79] = static_cast<uint16_t>(kWindow << 8 | 0xBC);
  for (int entry = 0; entry < 2 * kListRows; ++entry) {
    char text[40];
    std::snprintf(text, sizeof text, " TUNE%04d MOD   %9d  %c", entry, 123456 + entry * 977,
                  entry % 5 ? ' ' : '1');
    put(page, kListTop + entry % kListRows, kColumnLeft[entry / kListRows], kWindow, text);
  }
  fill(page, 24, 0, 79, kMenu, ' ');
  put(page, 24, 1, kMenu, "F1 Help  Space Tag  Enter Play  Alt-X Exit         12:34:56");
}

void set_bar(uint16_t* page, int entry, uint8_t attr) {
  int row = kListTop + entry % kListRows, left = kColumnLeft[entry / kListRows];
  for (int col = left; col < left + kBarWidth; ++col) {
    uint16_t& cell = page[row * pc::kColumns + col];
    cell = static_cast<uint16_t>(attr << 8 | (cell & 0xFF));
  }
}

struct Terminal {
  std::unique_ptr<TermCaps> caps = terminfo_caps("xterm-256color", true);
  WriterState state;
  uint16_t shown_cells[pc::kCells] = {};
  bool valid = false;
  uint8_t cursor_col = 0, cursor_row = 0;
  bool cursor_visible = false;
  size_t write(const uint16_t* page, std::string& out) {
    out.clear();
    backend::Screen screen{page, 0, 24, false};
    write_page(*caps, state, Shown{shown_cells, &valid, &cursor_col, &cursor_row, &cursor_visible},
               screen, out);
    return out.size();
  }
};

// Shows the page, then moves the bar one entry down per iteration with
// `move` (from, to) and counts the bytes each move sends.
template <typename Move>
void MeasureDowns(benchmark::State& bench, Terminal& terminal, uint16_t* page, Move move) {
  std::string out;
  terminal.write(page, out);
  int entry = 0;
  size_t total = 0, most = 0;
  for (auto _ : bench) {
    int next = (entry + 1) % (2 * kListRows);
    move(entry, next);
    entry = next;
    size_t bytes = terminal.write(page, out);
    benchmark::DoNotOptimize(out.data());
    total += bytes;
    if (bytes > most) most = bytes;
  }
  bench.counters["bytes_per_down"] =
      benchmark::Counter(static_cast<double>(total) / bench.iterations());
  bench.counters["most_bytes"] = benchmark::Counter(static_cast<double>(most));
}

void BM_DownKeyInBrowser(benchmark::State& bench) {
  uint16_t page[pc::kCells];
  browser_page(page);
  set_bar(page, 0, kBar);
  Terminal terminal;
  // Down through both columns, then from the top again.
  MeasureDowns(bench, terminal, page, [&](int from, int to) {
    set_bar(page, from, kWindow);
    set_bar(page, to, kBar);
  });
  bench.counters["colors"] = benchmark::Counter(terminal.caps->colors);
}
BENCHMARK(BM_DownKeyInBrowser);

// The browser as the menu program draws it: names padded to 12, the size
// right-aligned in 10 with its commas, a blank and 13 cells of play numbers;
// the bar keeps each entry's kind colour on light grey.
constexpr uint8_t kFileColour = 0x0F, kDirColour = 0x0A;
constexpr int kDrawnLeft[2] = {1, 41};

void drawn_entry(uint16_t* page, int entry, bool bar) {
  int row = kListTop + entry % kListRows, left = kDrawnLeft[entry / kListRows];
  char text[64];
  if (entry < 3) {
    static const char* const dirs[] = {"[C:\\]", ".", ".."};
    std::snprintf(text, sizeof text, "%-12s%-10s %13s", dirs[entry], "", "");
  } else {
    long size = 1234L + entry * 98765L % 2000000L;
    char digits[16], grouped[16];
    int n = std::snprintf(digits, sizeof digits, "%ld", size), g = 0;
    for (int i = 0; i < n; ++i) {
      if (i > 0 && (n - i) % 3 == 0) grouped[g++] = ',';
      grouped[g++] = digits[i];
    }
    grouped[g] = '\0';
    char name[24];
    std::snprintf(name, sizeof name, entry % 3 ? "SONG%02d.MOD" : "TRACK%03d.XM", entry);
    std::snprintf(text, sizeof text, "%-12s%10s %13s", name, grouped, entry % 7 ? "" : "  1 ");
  }
  uint8_t colour = entry < 3 ? kDirColour : kFileColour;
  put(page, row, left, static_cast<uint8_t>((bar ? 0x70 : 0x10) | colour), text);
}

void BM_DownKeyInBrowserAsDrawn(benchmark::State& bench) {
  uint16_t page[pc::kCells];
  browser_page(page);
  for (int row = kListTop; row < kListTop + kListRows; ++row) fill(page, row, 1, 78, kWindow, ' ');
  for (int entry = 0; entry < 2 * kListRows; ++entry) drawn_entry(page, entry, entry == 0);
  Terminal terminal;
  MeasureDowns(bench, terminal, page, [&](int from, int to) {
    drawn_entry(page, from, false);
    drawn_entry(page, to, true);
  });
}
BENCHMARK(BM_DownKeyInBrowserAsDrawn);

void BM_FullRedraw(benchmark::State& bench) {
  uint16_t page[pc::kCells];
  browser_page(page);
  set_bar(page, 0, kBar);
  Terminal terminal;
  std::string out;
  size_t bytes = 0;
  for (auto _ : bench) {
    terminal.valid = false;
    bytes = terminal.write(page, out);
    benchmark::DoNotOptimize(out.data());
  }
  bench.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes));
}
BENCHMARK(BM_FullRedraw);

}  // namespace
