// SPDX-License-Identifier: GPL-2.0-or-later
// The headless display: keys come from a script, time is virtual, and every
// page the program shows is appended to a trace file for the test to read.
//
// Environment: VORK_KEYS (script file), VORK_TRACE (trace file), VORK_CLOCK
// ("YYYY-MM-DD HH:MM:SS", the wall clock at virtual time 0).
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless_script.h"
#include "platform/headless_trace.h"
#include "platform/pc_internal.h"
#include "platform/session.h"

namespace backend {
namespace {

// Runs the program without a screen or keyboard: events come from a parsed key script, and what
// would be shown is written as binary records to a trace file. The constructor loads the script,
// opens the trace and fixes the clock's base; after that wait_event and poll_event use up script
// items, while present, line_output and shutdown append records. The script position, the virtual
// time and the rest of a wait live in the session state, not in this object. Time moves only in
// wait_event and sleep_ms.
class Headless final : public Backend {
 public:
  Headless() {
    if (const char* keys = std::getenv("VORK_KEYS")) {
      std::string text;
      if (FILE* f = std::fopen(keys, "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
      }
      std::string error;
      // A script that does not parse ends the process here with code 125, before any key is
      // played.
      if (!headless::parse_script(text, script_, error)) {
        std::fprintf(stderr, "vork: bad key script: %s\n", error.c_str());
        _exit(125);
      }
    }
    if (const char* trace = std::getenv("VORK_TRACE"))
      trace_fd_ = ::open(trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    base_s_ = headless::parse_clock(std::getenv("VORK_CLOCK"));
  }

  void present(const Screen& screen, Reason reason) override {
    headless::FrameRecord f{};
    f.reason = static_cast<char>(reason);
    f.cursor_col = screen.cursor_col;
    f.cursor_row = screen.cursor_row;
    f.cursor_visible = screen.cursor_visible;
    std::memcpy(f.cells, screen.cells, sizeof f.cells);
    // The comparison starts at cursor_col, so the same page shown for another reason is not
    // recorded twice. The exit page is recorded even when nothing changed. The record is packed,
    // so no padding bytes can upset the memcmp.
    if (have_last_ && reason != Reason::kExit &&
        std::memcmp(&last_.cursor_col, &f.cursor_col,
                    sizeof f - offsetof(headless::FrameRecord, cursor_col)) == 0)
      return;
    last_ = f;
    have_last_ = true;
    write_record(headless::kFrame, &f, sizeof f);
  }

  void line_output(std::string_view bytes) override {
    write_record(headless::kLine, bytes.data(), bytes.size());
  }

  Event wait_event(int64_t deadline_ms) override {
    auto& s = session::get().script;
    for (;;) {
      // A program that still waits when the script has run out would hang, so the run is ended
      // with its own record and exit code.
      if (s.position >= script_.size()) {
        write_record(headless::kScriptEnd, nullptr, 0);
        _exit(headless::kScriptEndExitCode);
      }
      const headless::Item& item = script_[s.position];
      switch (item.kind) {
        case headless::Item::kKey:
          ++s.position;
          return Event{EventKind::kKey, item.key};
        case headless::Item::kBreak:
          ++s.position;
          return Event{EventKind::kBreak, 0};
        case headless::Item::kTick:
          ++s.position;
          // Time jumps to the deadline but not backwards: at 500 ms, a deadline of 400 leaves it
          // at 500.
          if (s.virtual_ms < deadline_ms) s.virtual_ms = deadline_ms;
          return Event{EventKind::kTimeout, 0};
        case headless::Item::kWait: {
          // The rest of this wait is kept in the session, for the next call.
          if (s.wait_left_ms == 0) s.wait_left_ms = item.ms;
          // With wait:100 and deadlines 55 ms apart, the first call times out and leaves 45. The
          // second finds 45 within its 55, moves time on by 45 and goes to the next item without a
          // timeout.
          int64_t span = deadline_ms - s.virtual_ms;
          if (span < 0) span = 0;
          if (s.wait_left_ms > span) {
            s.wait_left_ms -= span;
            s.virtual_ms = deadline_ms;
            return Event{EventKind::kTimeout, 0};
          }
          s.virtual_ms += s.wait_left_ms;
          s.wait_left_ms = 0;
          ++s.position;
          continue;
        }
      }
    }
  }

  // Only an item marked as typed ahead is handed out; any other stays in place for wait_event, and
  // the caller gets a default event.
  Event poll_event() override {
    auto& s = session::get().script;
    if (s.position < script_.size() && script_[s.position].ahead) {
      const headless::Item& item = script_[s.position++];
      if (item.kind == headless::Item::kBreak) return Event{EventKind::kBreak, 0};
      return Event{EventKind::kKey, item.key};
    }
    return Event{};
  }

  int64_t now_ms() override { return session::get().script.virtual_ms; }
  // Returns at once; a delay costs no real time.
  void sleep_ms(int ms) override { session::get().script.virtual_ms += ms; }
  int64_t wall_clock_s() override { return base_s_ + session::get().script.virtual_ms / 1000; }

  // Clearing the descriptor after closing it makes any later write_record do nothing.
  void shutdown(int exit_code) override {
    headless::ExitRecord r{};
    r.exit_code = exit_code;
    r.tick_vector_restored = pc::internal::vector_is_default(0x1C);
    write_record(headless::kExit, &r, sizeof r);
    if (trace_fd_ >= 0) ::close(trace_fd_);
    trace_fd_ = -1;
  }

 private:
  void write_record(char type, const void* payload, size_t size) {
    if (trace_fd_ < 0) return;
    headless::RecordHeader h{};
    h.type = type;
    h.pid = static_cast<int32_t>(getpid());
    h.ms = session::get().script.virtual_ms;
    h.length = static_cast<uint32_t>(size);
    // Header and payload are joined so that one append normally puts down the whole record,
    // keeping those of other processes from landing inside it. The loop finishes a short write;
    // after an error the rest is dropped.
    std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
    if (size) bytes.append(static_cast<const char*>(payload), size);
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
      ssize_t n = ::write(trace_fd_, p, left);
      if (n <= 0) return;
      p += n;
      left -= static_cast<size_t>(n);
    }
  }

  std::vector<headless::Item> script_;
  int trace_fd_ = -1;
  int64_t base_s_ = 0;
  headless::FrameRecord last_{};
  // Until a page has been recorded there is nothing to compare with; without this flag a first
  // page of all zeros would match the empty last_ and be lost.
  bool have_last_ = false;
};

}  // namespace

Backend* make_headless() { return new Headless(); }

}  // namespace backend

// Linked in by name like the terminal (see platform/CMakeLists.txt).
extern "C" const bool vork_headless_display = (backend::headless_factory = backend::make_headless, true);
