// SPDX-License-Identifier: GPL-2.0-or-later
// The user's terminal as the PC's display and keyboard.
#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/process.h"
#include "platform/session.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/screen_writer.h"

namespace terminal {

namespace {

// What the signal handlers touch: plain data, set up before they are installed.
int g_in_fd = STDIN_FILENO;
int g_out_fd = STDOUT_FILENO;
termios g_saved_termios;
volatile sig_atomic_t g_saved_valid = 0;
volatile sig_atomic_t g_raw = 0;
volatile sig_atomic_t g_page_drawn = 0;
volatile sig_atomic_t g_winch = 0;
volatile sig_atomic_t g_cont = 0;
int g_wake_pipe[2] = {-1, -1};
char g_restore_bytes[64];
size_t g_restore_length = 0;
session::Hardware* g_hw = nullptr;

void write_all(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 100);
        continue;
      }
      return;
    }
    data += n;
    length -= static_cast<size_t>(n);
  }
}

// Async-signal-safe.
void restore_termios() {
  if (g_raw && g_saved_valid) tcsetattr(g_in_fd, TCSADRAIN, &g_saved_termios);
  g_raw = 0;
}

void restore_async() {
  int saved_errno = errno;
  restore_termios();
  if (g_page_drawn) write_all(g_out_fd, g_restore_bytes, g_restore_length);
  if (g_hw) g_hw->terminal_taken = false;
  errno = saved_errno;
}

// The terminal is gone (hang-up, EIO): nothing is left to show or read, so
// the program ends as a hang-up ends it; one that keeps its settings on a
// hang-up does so from its next key wait, reading nothing more.
volatile sig_atomic_t g_input_gone = 0;

void terminal_gone() {
  g_input_gone = 1;
  if (!process::outside_end_noted()) raise(SIGHUP);
  if (process::outside_end_noted()) return;
  _exit(128 + SIGHUP);
}

using backend::end_if_hung_up;

// Drawing or setting modes from the background would paint over the shell:
// the job stops until it is brought to the foreground.
void wait_foreground() {
  if (!isatty(g_out_fd)) {
    if (errno == EIO) terminal_gone();  // hung up, not a pipe or a file
    return;
  }
  for (;;) {
    pid_t foreground = tcgetpgrp(g_out_fd);
    if (foreground < 0 || foreground == getpgrp()) return;
    kill(0, SIGTTOU);
    timespec pause{0, 50 * 1000 * 1000};  // SIGTTOU ignored: look again soon
    nanosleep(&pause, nullptr);
  }
}

void wake() {
  if (g_wake_pipe[1] >= 0) {
    char b = 0;
    [[maybe_unused]] ssize_t n = write(g_wake_pipe[1], &b, 1);
  }
}

void on_winch(int) {
  int saved_errno = errno;
  g_winch = 1;
  wake();
  errno = saved_errno;
}

void on_cont(int) {
  int saved_errno = errno;
  g_cont = 1;
  wake();
  errno = saved_errno;
}

void install(int signal_number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

// Stop with the terminal as the shell expects it; on return it is ours again.
void on_tstp(int) {
  int saved_errno = errno;
  // Only the process that has the terminal in raw mode puts it back; a
  // parent waiting for its child has already done so.
  if (g_raw) restore_async();
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  install(SIGTSTP, on_tstp);
  g_cont = 1;
  wake();
  errno = saved_errno;
}

// "YYYY-MM-DD HH:MM:SS" as local seconds since the epoch; false if malformed.
bool parse_clock(const char* text, int64_t& seconds) {
  if (!text) return false;
  int year, month, day, hour, minute, second;
  char tail;
  if (std::sscanf(text, "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second,
                  &tail) != 6)
    return false;
  if (year < 1980 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
      second > 59 || hour < 0 || minute < 0 || second < 0)
    return false;
  tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  seconds = static_cast<int64_t>(timegm(&fields));
  return true;
}

int64_t monotonic_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

class TerminalBackend : public backend::Backend {
 public:
  explicit TerminalBackend(const Host& host)
      : host_(host),
        caps_(terminfo_caps(nullptr, pc::locale_is_utf8())),
        decoder_(pc::locale_charset(caps_->utf8),
                 esc_delay_from_env(std::getenv("ESCDELAY"), session_is_remote())) {
    g_in_fd = host.in_fd;
    g_out_fd = host.out_fd;
    g_saved_valid = 0;
    g_raw = 0;
    g_page_drawn = 0;
    g_winch = 0;
    g_cont = 0;
    // A program started after the terminal went (the one before it ended
    // on the hang-up) would otherwise wait for keys that never come.
    end_if_hung_up(g_in_fd);
    end_if_hung_up(g_out_fd);
    input_is_tty_ = isatty(g_in_fd);
    if (!caps_->utf8) take_native(*caps_, pc::host_charset());
    std::string restore = caps_->sgr0 + caps_->cnorm + "\r\n";
    session::Hardware& hw = host.hardware();
    g_hw = &hw;
    if (restore.size() <= sizeof g_restore_bytes && restore.size() <= sizeof hw.give_back) {
      std::memcpy(g_restore_bytes, restore.data(), restore.size());
      g_restore_length = restore.size();
      // For a parent whose child dies unrestored.
      std::memcpy(hw.give_back, restore.data(), restore.size());
      hw.give_back_length = static_cast<uint8_t>(restore.size());
    }
    if (pipe2(g_wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) g_wake_pipe[0] = g_wake_pipe[1] = -1;
    install(SIGWINCH, on_winch);
    install(SIGCONT, on_cont);
    install(SIGTSTP, on_tstp);
    int64_t clock;
    if (parse_clock(std::getenv("VORK_CLOCK"), clock)) {
      fixed_clock_ = true;
      clock_base_s_ = clock;
      clock_start_ms_ = monotonic_ms();
    }
  }

  ~TerminalBackend() override {
    signal(SIGWINCH, SIG_DFL);
    signal(SIGCONT, SIG_DFL);
    signal(SIGTSTP, SIG_DFL);
    restore_termios();
    g_hw = nullptr;
    for (int& fd : g_wake_pipe) {
      if (fd >= 0) close(fd);
      fd = -1;
    }
  }

  void present(const backend::Screen& screen, backend::Reason) override {
    // A program looks for keys and sleeps many times a second: a page that
    // is already on the screen as it stands costs no system call.
    if (have_last_ && host_.hardware().shown_valid && !g_cont && !g_winch &&
        screen.cursor_col == last_.cursor_col && screen.cursor_row == last_.cursor_row &&
        screen.cursor_visible == last_.cursor_visible &&
        std::memcmp(last_cells_, screen.cells, sizeof last_cells_) == 0)
      return;
    std::memcpy(last_cells_, screen.cells, sizeof last_cells_);
    last_ = screen;
    last_.cells = last_cells_;
    have_last_ = true;
    service_signals();
    draw();
  }

  void line_output(std::string_view cp437_bytes) override {
    wait_foreground();
    std::string out;
    write_stream(*caps_, cp437_bytes, out);
    write_all(g_out_fd, out.data(), out.size());
    // The host's screen has moved under whatever the page showed.
    host_.hardware().shown_valid = false;
    state_ = WriterState{};
  }

  backend::Event wait_event(int64_t deadline_ms) override {
    want_raw();
    for (;;) {
      service_signals();
      backend::Event event;
      if (take(event)) return event;
      int64_t now = now_ms();
      decoder_.expire(now);
      if (take(event)) return event;
      if (now >= deadline_ms) {
        // A key already typed wins over the deadline.
        wait_input(0);
        decoder_.expire(now_ms());
        if (take(event)) return event;
        return {backend::EventKind::kTimeout, 0};
      }
      int64_t until = deadline_ms;
      int64_t settle = decoder_.deadline_ms();
      if (settle >= 0 && settle < until) until = settle;
      wait_input(until - now);
    }
  }

  backend::Event poll_event() override {
    want_raw();
    service_signals();
    backend::Event event;
    if (take(event)) return event;
    wait_input(0);
    decoder_.expire(now_ms());
    if (take(event)) return event;
    return {};
  }

  int64_t now_ms() override { return monotonic_ms(); }

  void sleep_ms(int ms) override {
    if (ms <= 0) return;
    timespec request{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    timespec remaining;
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR) request = remaining;
  }

  int64_t wall_clock_s() override {
    if (fixed_clock_) return clock_base_s_ + (monotonic_ms() - clock_start_ms_) / 1000;
    time_t now = time(nullptr);
    tm local;
    localtime_r(&now, &local);
    return static_cast<int64_t>(now) + local.tm_gmtoff;
  }

  void before_exec() override {
    leave_page();
    restore_termios();
    raw_wanted_ = false;
    host_.hardware().terminal_taken = false;
  }

  void after_exec() override {
    // A child that ended because the terminal went: so does its parent,
    // and the session with it.
    end_if_hung_up(g_in_fd);
    end_if_hung_up(g_out_fd);
    // The child wrote to the terminal: where the cursor is and which colour
    // is set are no longer known. The raw mode comes back on the next wait.
    state_ = WriterState{};
  }

  void shutdown(int) override {
    leave_page();
    restore_termios();
    raw_wanted_ = false;
    host_.hardware().terminal_taken = false;
    // Keys typed ahead stay for the next program of the session, as in the
    // BIOS buffer; only the end of the session drains them from the shell.
    if (input_is_tty_ && host_.ends_session()) tcflush(g_in_fd, TCIFLUSH);
    decoder_.clear();
  }

  void emergency_restore() override { restore_async(); }

 private:
  void want_raw() {
    raw_wanted_ = true;
    enter_raw();
  }

  void enter_raw() {
    if (g_raw || !input_is_tty_) return;
    wait_foreground();
    if (!g_saved_valid) {
      // The session's first program to set modes keeps the user's; the
      // others give back those, not whatever a program that died left.
      session::Hardware& hw = host_.hardware();
      if (!hw.user_modes_saved) {
        if (tcgetattr(g_in_fd, &hw.user_modes) != 0) return;
        hw.user_modes_saved = true;
      }
      g_saved_termios = hw.user_modes;
      g_saved_valid = 1;
    }
    termios raw = g_saved_termios;
    raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    host_.hardware().terminal_taken = true;
    if (tcsetattr(g_in_fd, TCSADRAIN, &raw) == 0) g_raw = 1;
  }

  void service_signals() {
    if (g_cont) {
      g_cont = 0;
      // Whatever ran meanwhile may have set the terminal up its own way.
      g_raw = 0;
      if (raw_wanted_) enter_raw();
      host_.hardware().shown_valid = false;
      state_ = WriterState{};
      if (have_last_) draw();
    }
    if (g_winch) {
      g_winch = 0;
      if (have_last_) draw();
    }
  }

  // While the terminal is too small for the page the user sees only the
  // notice: keys wait, in order, until the page can be shown.
  bool page_hidden() {
    int columns, rows;
    terminal_size(columns, rows);
    return columns < pc::kColumns || rows < pc::kRows;
  }

  bool take(backend::Event& event) {
    if (notice_shown_ && decoder_.has_input() && page_hidden()) return false;
    Input input;
    while (decoder_.next(input)) {
      if (input.kind == InputKind::kKey) {
        event = {backend::EventKind::kKey, input.key};
        return true;
      }
      if (input.kind == InputKind::kBreak) {
        event = {backend::EventKind::kBreak, 0};
        return true;
      }
      suspend();
    }
    return false;
  }

  void suspend() {
    // The shell's "Stopped" and its prompt go below the page, whichever
    // row the program's own cursor was on.
    leave_page(true);
    restore_termios();
    host_.hardware().terminal_taken = false;
    // The whole job stops, as the terminal's own Ctrl-Z would stop it; the
    // handler marks the redraw for the return.
    kill(0, SIGTSTP);
  }

  // Waits up to timeout_ms for input or a signal, and reads what came.
  void wait_input(int64_t timeout_ms) {
    pollfd fds[2];
    int count = 0;
    if (g_wake_pipe[0] >= 0) fds[count++] = {g_wake_pipe[0], POLLIN, 0};
    bool reading = input_is_tty_ && !g_input_gone;
    if (reading) fds[count++] = {g_in_fd, POLLIN, 0};
    int timeout =
        timeout_ms > INT_MAX ? INT_MAX : static_cast<int>(timeout_ms < 0 ? 0 : timeout_ms);
    if (count == 0) {
      sleep_ms(timeout);
      return;
    }
    int ready = poll(fds, static_cast<nfds_t>(count), timeout);
    if (ready <= 0) return;
    if (g_wake_pipe[0] >= 0 && (fds[0].revents & POLLIN)) {
      char drain[64];
      while (read(g_wake_pipe[0], drain, sizeof drain) > 0) {
      }
    }
    if (reading && fds[count - 1].revents) {
      char buffer[512];
      ssize_t n = read(g_in_fd, buffer, sizeof buffer);
      if (n > 0) {
        decoder_.feed(std::string_view(buffer, static_cast<size_t>(n)), now_ms());
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        terminal_gone();
      }
    }
  }

  Shown shown() {
    session::Hardware& hw = host_.hardware();
    return Shown{hw.shown, &hw.shown_valid, &hw.shown_cursor_col, &hw.shown_cursor_row,
                 &hw.shown_cursor_visible};
  }

  void terminal_size(int& columns, int& rows) {
    winsize size{};
    if (ioctl(g_out_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      columns = size.ws_col;
      rows = size.ws_row;
    } else {
      columns = pc::kColumns;
      rows = pc::kRows;
    }
  }

  void draw() {
    wait_foreground();
    host_.hardware().terminal_taken = true;
    int columns, rows;
    terminal_size(columns, rows);
    Shown s = shown();
    if (columns != columns_ || rows != rows_) {
      *s.valid = false;
      columns_ = columns;
      rows_ = rows;
      notice_shown_ = false;
    }
    std::string out;
    if (columns < pc::kColumns || rows < pc::kRows) {
      if (notice_shown_) return;
      write_small_notice(*caps_, state_, s, columns, rows, out);
      notice_shown_ = true;
    } else {
      notice_shown_ = false;
      write_page(*caps_, state_, s, last_, out);
    }
    g_page_drawn = 1;
    write_all(g_out_fd, out.data(), out.size());
  }

  // Colours off and the cursor shown where the page has it (on its last
  // row, with `at_bottom`), the page left on the screen.
  void leave_page(bool at_bottom = false) {
    session::Hardware& hw = host_.hardware();
    if (!hw.page_mode) return;
    std::string out = caps_->sgr0;
    // Without a valid page (the small-terminal notice) there is no page
    // cursor to go to, but the cursor must not stay hidden.
    if (hw.shown_valid && at_bottom)
      out += counted(caps_->cup, pc::kRows - 1, 0);
    else if (hw.shown_valid)
      out +=
          counted(caps_->cup, hw.shown_cursor_row % pc::kRows, hw.shown_cursor_col % pc::kColumns);
    out += caps_->cnorm;
    write_all(g_out_fd, out.data(), out.size());
    hw.shown_cursor_visible = true;
    state_ = WriterState{};
  }

  Host host_;
  std::unique_ptr<TermCaps> caps_;
  KeyDecoder decoder_;
  WriterState state_;
  bool input_is_tty_ = false;
  bool raw_wanted_ = false;
  bool have_last_ = false;
  bool notice_shown_ = false;
  int columns_ = -1, rows_ = -1;
  uint16_t last_cells_[pc::kCells] = {};
  backend::Screen last_{};
  bool fixed_clock_ = false;
  int64_t clock_base_s_ = 0;
  int64_t clock_start_ms_ = 0;
};

}  // namespace

backend::Backend* make_backend(const Host& host) {
  return new TerminalBackend(host);
}

}  // namespace terminal
