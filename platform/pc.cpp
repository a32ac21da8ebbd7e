// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/pc.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/pc_internal.h"
#include "platform/process.h"
#include "platform/session.h"
#include "platform/terminfo.h"

namespace pc {
namespace {

// The BIOS keyboard buffer holds 15 keys. On the PC more would be lost; here
// the terminal's own input queue holds the rest, and keys are taken from it
// only as the buffer has room, so a paste arrives whole and in order.
constexpr int kBufferSize = 15;
// A ring: g_head is the oldest key and g_count how many are held. With g_head 13 and g_count 4 the
// keys lie in slots 13, 14, 0 and 1, and the next goes into slot 2.
uint16_t g_buffer[kBufferSize];
int g_head = 0;
int g_count = 0;

bool g_break = false;
volatile std::sig_atomic_t g_signal_break = 0;  // set from the SIGINT handler

// Turns the handler's note into a real break, outside signal context. The note is cleared first,
// so a SIGINT arriving during raise_break is kept for the next call; several before one call make
// a single break.
void take_signal_break() {
  if (g_signal_break) {
    g_signal_break = 0;
    raise_break();
  }
}

void default_tick(IntRegs&) {}
void default_break(IntRegs&) { internal::default_break_action(); }
void default_critical(IntRegs& regs) { regs.ax = (regs.ax & 0xFF00) | 3; }  // fail the call

IntHandler g_vectors[256];
bool g_vectors_ready = false;

// Runs before any access to the table. Were set_int_vector to skip it, the first later call would
// put the defaults over the program's handler.
void ensure_vectors() {
  if (g_vectors_ready) return;
  g_vectors[0x1C] = default_tick;
  g_vectors[0x23] = default_break;
  g_vectors[0x24] = default_critical;
  g_vectors_ready = true;
}

// A key that finds the buffer full is dropped, so take_events checks for room before it asks the
// backend for one.
void push_key(uint16_t key) {
  if (g_count == kBufferSize) return;
  g_buffer[(g_head + g_count) % kBufferSize] = key;
  ++g_count;
}

// Needs g_count > 0; read_key leaves its loop only then.
uint16_t pop_key() {
  uint16_t key = g_buffer[g_head];
  g_head = (g_head + 1) % kBufferSize;
  --g_count;
  return key;
}

// Timer ticks are periodic from the start of the process: 18.2065 Hz.
constexpr int64_t kTickMicros = 54925;
// Stays -1 until the first read_key stores the clock here; tick deadlines count from that moment.
int64_t g_tick_base_ms = -1;
int64_t g_ticks_done = 0;

// Worked out from the base each time, so rounding does not add up: tick 1 is due after 54 ms, tick
// 2 after 109 and tick 1000 after 54925.
int64_t tick_deadline(int64_t k) { return g_tick_base_ms + k * kTickMicros / 1000; }

// With `wait` it takes at most one event, and `deadline` bounds the wait. Without it, keys are
// drained until none is ready, the buffer is full or a break comes.
void take_events(bool wait, int64_t deadline) {
  backend::Backend& b = backend::get();
  for (;;) {
    if (g_count == kBufferSize) return;
    backend::Event e = wait ? b.wait_event(deadline) : b.poll_event();
    switch (e.kind) {
      case backend::EventKind::kKey:
        push_key(e.key);
        if (wait) return;
        continue;
      case backend::EventKind::kBreak:
        raise_break();
        return;
      default:
        return;
    }
  }
}

}  // namespace

uint16_t* text_page() { return session::get().hw.page; }

void set_video_mode(uint8_t) {
  auto& hw = session::get().hw;
  // A blank in attribute 07h, light grey on black.
  for (auto& cell : hw.page) cell = 0x0720;
  hw.cursor_col = 0;
  hw.cursor_row = 0;
  hw.cursor_start = 6;
  hw.cursor_end = 7;
  // From now on teletype writes to the page and present shows it; before this, output goes out as
  // plain lines.
  hw.page_mode = true;
}

void set_cursor_type(uint8_t start_line, uint8_t end_line) {
  auto& hw = session::get().hw;
  hw.cursor_start = start_line;
  hw.cursor_end = end_line;
}

void get_cursor_type(uint8_t& start_line, uint8_t& end_line) {
  auto& hw = session::get().hw;
  start_line = hw.cursor_start;
  end_line = hw.cursor_end;
}

void set_cursor_pos(uint8_t col, uint8_t row) {
  auto& hw = session::get().hw;
  hw.cursor_col = col < kColumns ? col : kColumns - 1;
  hw.cursor_row = row < kRows ? row : kRows - 1;
}

void get_cursor_pos(uint8_t& col, uint8_t& row) {
  auto& hw = session::get().hw;
  col = hw.cursor_col;
  row = hw.cursor_row;
}

void teletype(uint8_t ch, uint8_t attr_for_new_lines) {
  auto& hw = session::get().hw;
  // Without a page every byte is passed on, control codes included, and the cursor is left alone.
  if (!hw.page_mode) {
    char c = static_cast<char>(ch);
    backend::get().line_output(std::string_view(&c, 1));
    return;
  }
  auto scroll = [&] {
    // Moves rows 1 to 24 up by one, ascending so that no cell is overwritten before it is copied.
    // The cursor's row stays at the bottom.
    for (int i = 0; i < kCells - kColumns; ++i) hw.page[i] = hw.page[i + kColumns];
    for (int i = kCells - kColumns; i < kCells; ++i)
      hw.page[i] = static_cast<uint16_t>(attr_for_new_lines << 8 | ' ');
  };
  switch (ch) {
    case 7:
      return;
    case 8:
      // Only moves the cursor: the character stays, and column 0 does not go back to the row
      // above.
      if (hw.cursor_col > 0) --hw.cursor_col;
      return;
    case 10:
      if (hw.cursor_row == kRows - 1) scroll();
      else ++hw.cursor_row;
      return;
    case 13:
      hw.cursor_col = 0;
      return;
    default: {
      uint16_t& cell = hw.page[hw.cursor_row * kColumns + hw.cursor_col];
      // The cell keeps its attribute; attr_for_new_lines colours only rows that scrolling brings
      // in.
      cell = static_cast<uint16_t>((cell & 0xFF00) | ch);
      // Wraps as soon as the last column is filled, so a character in the bottom right cell
      // scrolls the page at once.
      if (++hw.cursor_col == kColumns) {
        hw.cursor_col = 0;
        if (hw.cursor_row == kRows - 1) scroll();
        else ++hw.cursor_row;
      }
    }
  }
}

// Keys already waiting are collected before the page is shown. Then each round checks for an
// outside end and a SIGINT, and sleeps until a key, a break or the next tick.
uint16_t read_key() {
  ensure_vectors();
  process::take_outside_end();
  take_signal_break();
  if (g_count == 0) take_events(false, 0);
  backend::Backend& b = backend::get();
  if (g_tick_base_ms < 0) g_tick_base_ms = b.now_ms();
  internal::present(backend::Reason::kKeyWait);
  while (g_count == 0) {
    process::take_outside_end();
    take_signal_break();
    // A SIGINT just taken has queued the word 0, which is itself the key to return.
    if (g_count) break;
    int64_t now = b.now_ms();
    // The next tick on the process's own 18.2 Hz schedule.
    if (tick_deadline(g_ticks_done + 1) <= now) {
      // Ticks missed while the program was busy are skipped, not made up. At 1000 ms after the
      // base, 18 count as done and the next is due at 1043 ms.
      g_ticks_done = (now - g_tick_base_ms) * 1000 / kTickMicros;
    }
    int64_t deadline = tick_deadline(g_ticks_done + 1);
    backend::Event e = b.wait_event(deadline);
    if (e.kind == backend::EventKind::kKey) {
      push_key(e.key);
      take_events(false, 0);  // the rest of what arrived with it
    } else if (e.kind == backend::EventKind::kBreak) {
      raise_break();
    } else if (e.kind == backend::EventKind::kTimeout && b.now_ms() >= deadline) {
      // Reached only once the deadline has really passed; a timeout that comes early just goes
      // round again.
      ++g_ticks_done;
      IntRegs regs;
      g_vectors[0x1C](regs);
      // Comes after the handler, so that what it drew, a clock for instance, appears on this tick.
      internal::present(backend::Reason::kTick);
    }
  }
  return pop_key();
}

bool key_available(uint16_t* key) {
  process::take_outside_end();
  take_signal_break();
  internal::present(backend::Reason::kPoll);  // what the program has drawn so far is on the screen
  if (g_count == 0) take_events(false, 0);
  if (g_count == 0) return false;
  // A look only: the key stays for read_key, and `key` is left unwritten when there is none.
  if (key) *key = g_buffer[g_head];
  return true;
}

bool wait_key_ms(int ms) {
  if (key_available()) return true;
  backend::Backend& b = backend::get();
  // A negative ms counts as 0. Any other event also ends the wait, so false can come before the
  // time is up.
  take_events(true, b.now_ms() + (ms > 0 ? ms : 0));
  // A SIGINT that cut the wait short becomes a queued word 0 here, which makes the result true.
  take_signal_break();
  return g_count != 0;
}

bool take_break() {
  take_signal_break();
  if (!g_break) return false;
  // Clears the flag alone; the word 0 that raise_break queued is still there for read_key.
  g_break = false;
  return true;
}

// Like the BIOS: the word 0 goes into the buffer and INT 1Bh notes the break.
void raise_break() {
  push_key(0);
  g_break = true;
}

uint32_t tick_count() {
  int64_t s = backend::get().wall_clock_s() % 86400;
  // Multiplied in 64 bits, since late in the day the product exceeds 32. Noon, 43200 s, gives
  // 786520.
  return static_cast<uint32_t>(s * 182065 / 10000);
}

uint16_t equipment_word() { return session::get().hw.equipment; }

uint8_t peek(uint16_t segment, uint16_t offset) {
  // Different pairs can name one address: 0040:0010 and 0000:0410 both give 0x410.
  uint32_t linear = static_cast<uint32_t>(segment) * 16 + offset;
  auto& hw = session::get().hw;
  switch (linear) {
    case 0x410:
      return static_cast<uint8_t>(hw.equipment);
    case 0x411:
      return static_cast<uint8_t>(hw.equipment >> 8);
    case 0x504:
      return hw.bios_0504;
    default:
      return 0;
  }
}

IntHandler get_int_vector(uint8_t vector) {
  ensure_vectors();
  return g_vectors[vector];
}

void set_int_vector(uint8_t vector, IntHandler handler) {
  ensure_vectors();
  g_vectors[vector] = handler;
}

void refresh_display() { internal::present(backend::Reason::kDelay); }

namespace {

// One line on standard error, the end of what the program says.
void say_and_end(const std::string& line) {
  std::string text = line + "\n";
  [[maybe_unused]] ssize_t n = write(STDERR_FILENO, text.data(), text.size());
  // Leaves without running atexit handlers or static destructors.
  _exit(1);
}

// Whatever TERM holds reaches the terminal only as plain characters.
std::string plain(const char* text) {
  std::string out;
  // An escape byte in TERM comes out as '?', and the text is cut at 100 characters.
  for (const char* p = text; *p && out.size() < 100; ++p) out += *p >= 0x20 && *p < 0x7F ? *p : '?';
  return out;
}

}  // namespace

bool page_can_show() {
  const char* kind = std::getenv("VORK_DISPLAY");
  return (kind && std::strcmp(kind, "headless") == 0) || isatty(STDOUT_FILENO);
}

void check_display() {
  const char* kind = std::getenv("VORK_DISPLAY");
  if (kind && std::strcmp(kind, "headless") == 0) return;
  // Into a pipe or a file the page would be a stream of escape codes that
  // nobody reads, and the keys would wait on nothing.
  if (!page_can_show()) say_and_end("vork: standard output is not a terminal");
  const char* term = std::getenv("TERM");
  terminfo::Fit fit = terminfo::fit(term);
  if (fit == terminfo::Fit::kUsable) return;
  // Must come before the messages below: say_and_end does not return, so plain never gets a null
  // TERM.
  if (!term || !*term) say_and_end("vork needs a terminal with cursor addressing; TERM is not set");
  if (fit == terminfo::Fit::kNoCursor)
    say_and_end("vork needs a terminal with cursor addressing; TERM is " + plain(term));
  std::string line = "vork: no terminfo entry for TERM=" + plain(term);
  std::vector<std::string> serving = terminfo::serving_entries(term, 2);
  // Two entries a and b read "; TERM=a or TERM=b would serve"; with more, commas separate all but
  // the last.
  for (size_t i = 0; i < serving.size(); ++i)
    line += (i == 0 ? "; TERM=" : i + 1 == serving.size() ? " or TERM=" : ", TERM=") + serving[i];
  line += serving.empty() ? " (ncurses-term has many more)" : " would serve";
  say_and_end(line);
}

namespace internal {

// Only sets the flag, because the signal may interrupt push_key halfway through changing the ring.
void signal_break() { g_signal_break = 1; }

bool vector_is_default(uint8_t vector) {
  ensure_vectors();
  switch (vector) {
    case 0x1C:
      return g_vectors[vector] == default_tick;
    case 0x23:
      return g_vectors[vector] == default_break;
    default:
      return true;
  }
}

void call_vector(uint8_t vector, IntRegs& regs) {
  ensure_vectors();
  // A vector nobody has set is null, and calling it leaves the registers as they were.
  if (g_vectors[vector]) g_vectors[vector](regs);
}

void present(backend::Reason reason) {
  auto& hw = session::get().hw;
  if (!hw.page_mode) return;
  backend::Screen screen;
  screen.cells = hw.page;
  screen.cursor_col = hw.cursor_col;
  screen.cursor_row = hw.cursor_row;
  // Hidden when bit 5 of the start line is set or the start lies below the end: 6 to 7 shows, 7 to
  // 6 does not.
  screen.cursor_visible = (hw.cursor_start & 0x20) == 0 && hw.cursor_start <= hw.cursor_end;
  backend::get().present(screen, reason);
}

}  // namespace internal
}  // namespace pc
