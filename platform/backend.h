// SPDX-License-Identifier: GPL-2.0-or-later
// The display and input behind the PC: the user's terminal, or headless with
// scripted keys for tests. Chosen once per process (VORK_DISPLAY).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/pc.h"

namespace backend {

struct Screen {
  const uint16_t* cells;  // pc::kCells
  uint8_t cursor_col, cursor_row;
  bool cursor_visible;
};

enum class EventKind { kNone, kKey, kBreak, kTimeout };
struct Event {
  EventKind kind = EventKind::kNone;
  uint16_t key = 0;  // scan << 8 | character
};

// Why the page is shown, for the headless trace.
enum class Reason : uint8_t {
  kKeyWait = 'K',
  kTick = 'T',
  kDelay = 'D',
  kPoll = 'P',
  kExit = 'X',
  kExec = 'E',
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Shows the page (in page mode).
  virtual void present(const Screen& screen, Reason reason) = 0;
  // Before any video mode is set the screen is the host's: console output
  // goes out as a stream of text at the host's cursor.
  virtual void line_output(std::string_view cp437_bytes) = 0;
  // Waits for a key or Ctrl-Break until the monotonic time deadline_ms.
  virtual Event wait_event(int64_t deadline_ms) = 0;
  // A key or Ctrl-Break that is already there, without waiting.
  virtual Event poll_event() = 0;
  virtual int64_t now_ms() = 0;  // monotonic
  virtual void sleep_ms(int ms) = 0;
  // Wall-clock time in seconds since the epoch, local time as DOS shows it.
  virtual int64_t wall_clock_s() = 0;
  // The terminal goes to a child while it runs, and comes back.
  virtual void before_exec() {}
  virtual void after_exec() {}
  // The process ends: restore everything.
  virtual void shutdown(int exit_code) = 0;
  // From a signal handler: put the terminal back, async-signal-safe only.
  virtual void emergency_restore() {}
};

Backend& get();

// Ends the process as a hang-up ends it when `fd` is a terminal that has
// gone (it answers EIO). Without a controlling terminal no SIGHUP comes
// when the terminal goes, so each process of the session asks for itself.
void end_if_hung_up(int fd);

// The kinds, each in its own files. The terminal lives in a library of its
// own that sets display_factory when it is linked in, so that a program that
// never shows anything (the resident launcher) carries no terminal code.
Backend* make_terminal();
Backend* make_headless();
Backend* make_no_display();
extern Backend* (*display_factory)();
extern Backend* (*headless_factory)();

}  // namespace backend
