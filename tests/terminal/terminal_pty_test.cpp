// SPDX-License-Identifier: GPL-2.0-or-later
// The backend on a pseudo-terminal: raw mode, keys, what reaches the screen
// and how the terminal is left.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "platform/terminal/terminal.h"

namespace {

// Drives a terminal backend through a pseudo-terminal: the tests hold the master end, where they
// type keys and collect output, and the backend gets the slave end as its terminal. SetUp() opens
// a fresh pair and resets the shared globals, start() builds the backend, and a test then goes
// back and forth between typing, waiting for events and reading what came out. The backend reaches
// g_hw and g_ends_session through the callbacks in its Host, so a test can change them between
// calls. Raw mode begins with the first poll or wait, hence the early poll_event() in many tests.
session::Hardware g_hw;
bool g_ends_session = true;

struct PtyFixture : ::testing::Test {
  int master = -1, slave = -1;
  std::unique_ptr<backend::Backend> term;
  termios original{};
  // A cell has its attribute in the high byte and its character in the low one: 0x1F20 is a blank,
  // 0x1FC4 a horizontal line in the same colours.
  uint16_t page[pc::kCells];

  void SetUp() override {
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    resize(80, 25);
    // Pinned so that the expected bytes do not depend on the shell that runs the tests. LC_ALL is
    // set anew each time because one test switches it to C and leaves it so.
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("ESCDELAY");
    unsetenv("VORK_CLOCK");
    g_hw = session::Hardware{};
    g_ends_session = true;
    // Taken before a backend exists, as the state that as_original() compares with.
    tcgetattr(slave, &original);
    for (auto& cell : page) cell = 0x1F20;
  }
  void TearDown() override {
    // The backend goes first, while the descriptors it was given are still open.
    term.reset();
    if (master >= 0) close(master);
    close(slave);
  }
  // A negative in_fd makes the slave both input and output; another descriptor replaces the input
  // only.
  void start(int in_fd = -1) {
    terminal::Host host{in_fd < 0 ? slave : in_fd, slave,
                        []() -> session::Hardware& { return g_hw; },
                        []() { return g_ends_session; }};
    term.reset(terminal::make_backend(host));
  }
  void resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master, TIOCSWINSZ, &size);
  }
  // What the terminal was sent, until it has been quiet for quiet_ms.
  std::string screen_bytes(int quiet_ms = 50) {
    std::string out;
    char buffer[4096];
    pollfd p{master, POLLIN, 0};
    // The timeout starts anew after each read, so output in several chunks is joined as long as
    // the gaps stay under quiet_ms. What is read here is gone, and the next call returns only
    // newer output.
    while (poll(&p, 1, quiet_ms) > 0) {
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
    return out;
  }
  void type(const std::string& keys) {
    ASSERT_EQ(write(master, keys.data(), keys.size()), ssize_t(keys.size()));
  }
  void present(bool cursor_visible = false, uint8_t col = 0, uint8_t row = 0) {
    g_hw.page_mode = true;
    term->present(backend::Screen{page, col, row, cursor_visible}, backend::Reason::kKeyWait);
  }
  // Raw means five flags off: line buffering, echo, signal keys, Ctrl-S/Ctrl-Q flow control and
  // carriage return read as newline. Output flags are not looked at.
  bool raw() {
    termios now;
    tcgetattr(slave, &now);
    return !(now.c_lflag & (ICANON | ECHO | ISIG)) && !(now.c_iflag & (IXON | ICRNL));
  }
  bool as_original() {
    termios now;
    tcgetattr(slave, &now);
    return now.c_lflag == original.c_lflag && now.c_iflag == original.c_iflag;
  }
  // wait_event() takes an absolute time on the backend's own clock, so the relative ms is added to
  // now_ms().
  backend::Event wait(int ms) { return term->wait_event(term->now_ms() + ms); }
};

TEST_F(PtyFixture, RawModeOnFirstWaitAndBackOnShutdown) {
  start();
  EXPECT_TRUE(as_original()) << "nothing changes before the first wait";
  term->poll_event();
  EXPECT_TRUE(raw());
  term->shutdown(0);
  EXPECT_TRUE(as_original());
}

TEST_F(PtyFixture, KeysBreakAndTimeout) {
  start();
  term->poll_event();  // keys typed before raw mode are the line discipline's
  // Three inputs in one write: the up arrow is scan code 0x48 without a character, x is scan code
  // 0x2D with ASCII 0x78, and Ctrl-C comes as a break instead of a key.
  type("\x1b[Ax\x03");
  backend::Event e = wait(1000);
  EXPECT_EQ(e.kind, backend::EventKind::kKey);
  EXPECT_EQ(e.key, 0x4800);
  e = term->poll_event();  // the rest of that read is queued
  EXPECT_EQ(e.kind, backend::EventKind::kKey);
  EXPECT_EQ(e.key, 0x2D78);
  EXPECT_EQ(wait(1000).kind, backend::EventKind::kBreak);
  // With nothing typed, wait_event() reports a timeout and not before the deadline, while
  // poll_event() returns at once with kNone.
  int64_t deadline = term->now_ms() + 30;
  EXPECT_EQ(term->wait_event(deadline).kind, backend::EventKind::kTimeout);
  EXPECT_GE(term->now_ms(), deadline);
  EXPECT_EQ(term->poll_event().kind, backend::EventKind::kNone);
}

TEST_F(PtyFixture, LoneEscIsAKey) {
  start();
  term->poll_event();
  // ESC could also begin a sequence. With nothing after it, it has to come out as a key: scan code
  // 1, ASCII 0x1B.
  type("\x1b");
  backend::Event e = wait(1000);
  EXPECT_EQ(e.kind, backend::EventKind::kKey);
  EXPECT_EQ(e.key, 0x011B);
}

TEST_F(PtyFixture, ArrowSplitBySixtyMsIsAnArrowWhenRemote) {
  // Needed only while start() runs, when the backend is built; removing it right after keeps later
  // tests local.
  setenv("SSH_CONNECTION", "10.0.0.1 50000 10.0.0.2 22", 1);
  start();
  unsetenv("SSH_CONNECTION");
  term->poll_event();
  type("\x1b");
  usleep(60000);
  type("[B");
  backend::Event e = wait(1000);
  EXPECT_EQ(e.kind, backend::EventKind::kKey);
  EXPECT_EQ(e.key, 0x5000);
  EXPECT_EQ(term->poll_event().kind, backend::EventKind::kNone);
}

// A terminal's answer, in pieces some milliseconds apart, gives no key.
TEST_F(PtyFixture, TerminalAnswersAreNoKeys) {
  start();
  term->poll_event();
  // The first answer is spread over four pieces, and its closing ESC backslash is cut between the
  // third and the fourth, so the parser has to keep its state from one read to the next. The last
  // answer ends with BEL instead.
  for (const char* piece :
       {"\x1b]11;rgb:", "0000/0000", "/0000\x1b", "\\\x1bP1$r0m\x1b\\", "\x1b_Gi=1;OK\x07"}) {
    type(piece);
    EXPECT_EQ(wait(15).kind, backend::EventKind::kTimeout) << piece;
  }
  // An ordinary key afterwards shows that the parser has left the answer and does not go on
  // swallowing input.
  type("z");
  backend::Event e = wait(1000);
  EXPECT_EQ(e.kind, backend::EventKind::kKey);
  EXPECT_EQ(e.key, 0x2C7A);
}

// In the C locale the bytes of 0x80 and more are still text.
TEST_F(PtyFixture, HighBytesAreTextInTheCLocale) {
  setenv("LC_ALL", "C", 1);
  start();
  term->poll_event();
  type("\xcf\x80\xe9");  // pi in UTF-8, e acute in Latin-1
  // Code page 437 characters with scan code 0. The two UTF-8 bytes join into one key, 0xE3, while
  // the lone 0xE9 is no complete UTF-8 and is taken as Latin-1, giving 0x82.
  const uint16_t keys[] = {0x00E3, 0x0082};
  for (uint16_t key : keys) {
    backend::Event e = wait(1000);
    EXPECT_EQ(e.kind, backend::EventKind::kKey);
    EXPECT_EQ(e.key, key);
  }
  EXPECT_EQ(wait(50).kind, backend::EventKind::kTimeout);
}

TEST_F(PtyFixture, KeyAlreadyTypedBeatsAPassedDeadline) {
  start();
  term->poll_event();
  type("q");
  screen_bytes(20);  // let it arrive
  // The deadline is 5 ms behind before the call, so the key comes out only if input is looked at
  // before the time.
  backend::Event e = term->wait_event(term->now_ms() - 5);
  EXPECT_EQ(e.kind, backend::EventKind::kKey);
  EXPECT_EQ(e.key, 0x1071);
}

TEST_F(PtyFixture, InputThatIsNotATerminalIsNotRead) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  ASSERT_EQ(write(pipe_fds[1], "x", 1), 1);
  start(pipe_fds[0]);
  int64_t deadline = term->now_ms() + 30;
  EXPECT_EQ(term->wait_event(deadline).kind, backend::EventKind::kTimeout);
  // The readable pipe must not cut the wait short either.
  EXPECT_GE(term->now_ms(), deadline);
  char c;
  EXPECT_EQ(read(pipe_fds[0], &c, 1), 1) << "the byte is still there";
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

// With its terminal gone the program ends at once, as a hang-up ends it,
// instead of waiting on for keys that never come.
TEST_F(PtyFixture, HangupEndsTheProgram) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    start();
    term->poll_event();
    // The hang-up comes when the last copy of the master is closed. The child drops its own and
    // says so through the pipe, so that the parent's close is the last.
    close(master);
    [[maybe_unused]] ssize_t n = write(ready[1], "r", 1);
    for (int i = 0; i < 1000; ++i) wait(30);
    _exit(0);  // still running after 30 s: the hang-up went unnoticed
  }
  // With the parent's write end closed, the read below ends instead of blocking if the child dies
  // early.
  close(ready[1]);
  char r;
  ASSERT_EQ(read(ready[0], &r, 1), 1);
  close(ready[0]);
  close(master);
  // Keeps TearDown() from closing the same number again.
  master = -1;
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGHUP);
}

TEST_F(PtyFixture, PresentWritesTheWholePageThenChangesOnly) {
  start();
  present();
  std::string first = screen_bytes();
  // rfind() with position 0 asks whether the output begins with this: character set, attributes
  // and scroll region reset, then cursor home and clear.
  EXPECT_EQ(first.rfind("\x1b(B\x1b[m\x1b[r\x1b[H\x1b[2J", 0), 0u);
  EXPECT_TRUE(g_hw.shown_valid);
  EXPECT_EQ(g_hw.shown[0], 0x1F20);
  // Cell 81 is 1 * 80 + 1, so row 1, column 1 from zero, which the terminal addresses as 2;2. The
  // attribute stays the same, so no colour sequence is expected.
  page[81] = 0x1FC4;
  present();
  EXPECT_EQ(screen_bytes(), "\x1b[2;2H\xe2\x94\x80");
  present();
  EXPECT_EQ(screen_bytes(), "");
  g_hw.shown_valid = false;  // as after a foreign child
  term->after_exec();
  present();
  std::string again = screen_bytes();
  EXPECT_EQ(again.rfind("\x1b(B\x1b[m\x1b[r\x1b[H\x1b[2J", 0), 0u) << "whole page again";
  EXPECT_NE(again.find("\xe2\x94\x80"), std::string::npos);
}

TEST_F(PtyFixture, SmallTerminalShowsANoticeUntilLargeEnough) {
  resize(60, 20);
  start();
  present();
  std::string notice = screen_bytes();
  EXPECT_NE(notice.find("80x25"), std::string::npos);
  EXPECT_EQ(notice.find("\x1b[1;1H"), std::string::npos) << "no page cells";
  present();
  EXPECT_EQ(screen_bytes(), "") << "the notice once";
  resize(100, 30);
  // The pseudo-terminal is not the controlling terminal of this process, so the resize alone
  // brings no SIGWINCH.
  kill(getpid(), SIGWINCH);
  // No present() follows the resize: the page has to be redrawn from within this wait.
  EXPECT_EQ(wait(50).kind, backend::EventKind::kTimeout);
  std::string page_again = screen_bytes();
  EXPECT_NE(page_again.find("\x1b[H\x1b[2J"), std::string::npos);
  int rows_erased = 0;
  for (size_t p = page_again.find("\x1b[80X"); p != std::string::npos;
       p = page_again.find("\x1b[80X", p + 1))
    ++rows_erased;
  EXPECT_EQ(rows_erased, pc::kRows) << "every row of the page, each one erase of blanks";
}

// Keys typed while only the notice shows act when the page is back, in order.
TEST_F(PtyFixture, KeysWaitWhileTheNoticeShows) {
  resize(60, 20);
  start();
  present();
  EXPECT_NE(screen_bytes().find("60x20"), std::string::npos);
  type("ab");
  EXPECT_EQ(wait(100).kind, backend::EventKind::kTimeout);
  resize(80, 25);
  kill(getpid(), SIGWINCH);
  const uint16_t keys[] = {0x1E61, 0x3062};
  for (uint16_t key : keys) {
    backend::Event e = wait(1000);
    EXPECT_EQ(e.kind, backend::EventKind::kKey);
    EXPECT_EQ(e.key, key);
  }
}

TEST_F(PtyFixture, ShrinkingToTheNoticeAndEndingShowsTheCursor) {
  start();
  present();  // the page hides the cursor
  EXPECT_NE(screen_bytes().find("\x1b[?25l"), std::string::npos);
  resize(60, 20);
  kill(getpid(), SIGWINCH);
  EXPECT_EQ(wait(50).kind, backend::EventKind::kTimeout);
  EXPECT_NE(screen_bytes().find("80x25"), std::string::npos);
  term->shutdown(0);
  // No row is addressed here, unlike a shutdown with the page showing: only the resets and the
  // cursor.
  EXPECT_EQ(screen_bytes(), "\x1b(B\x1b[m\x1b[?12l\x1b[?25h");
}

TEST_F(PtyFixture, ShutdownLeavesThePageAndTheCursorAndDrainsInput) {
  for (bool ends_session : {true, false}) {
    SCOPED_TRACE(ends_session ? "last process" : "child process");
    // Called by hand to give each round its own terminal. SetUp() sets g_ends_session back to
    // true, so the assignment has to come after it.
    TearDown();
    SetUp();
    g_ends_session = ends_session;
    start();
    term->poll_event();
    // Row 23 counts from zero and appears as 24;1 in the shutdown output. The cursor is hidden
    // here, yet shutdown has to show it.
    present(false, 0, 23);
    screen_bytes();
    type("abc");
    screen_bytes(20);
    term->shutdown(0);
    EXPECT_EQ(screen_bytes(), "\x1b(B\x1b[m\x1b[24;1H\x1b[?12l\x1b[?25h");
    EXPECT_TRUE(g_hw.shown_cursor_visible);
    EXPECT_TRUE(as_original());
    // Read what is left the way the next reader would, without waiting.
    termios peek = original;
    // The typed abc has no newline, so a line-buffered read would not deliver it. VMIN and VTIME
    // of zero make the read return at once even with nothing there.
    cfmakeraw(&peek);
    peek.c_cc[VMIN] = 0;
    peek.c_cc[VTIME] = 0;
    // TCSANOW keeps pending input; TCSAFLUSH would discard the very bytes to be counted.
    tcsetattr(slave, TCSANOW, &peek);
    char buffer[8];
    ssize_t left = read(slave, buffer, sizeof buffer);
    // Typed ahead stays for the next program of the session, as in the BIOS
    // buffer; at the session's end it must not spill into the shell.
    EXPECT_EQ(left, ends_session ? 0 : 3);
  }
}

TEST_F(PtyFixture, ExecGivesTheChildANormalTerminal) {
  start();
  term->poll_event();
  present();
  screen_bytes();
  term->before_exec();
  EXPECT_TRUE(as_original());
  EXPECT_NE(screen_bytes().find("\x1b[?25h"), std::string::npos);
  term->after_exec();
  EXPECT_TRUE(as_original()) << "raw again only when keys are wanted";
  term->poll_event();
  EXPECT_TRUE(raw());
}

TEST_F(PtyFixture, EmergencyRestore) {
  start();
  term->poll_event();
  present();
  screen_bytes();
  term->emergency_restore();
  EXPECT_TRUE(as_original());
  EXPECT_EQ(screen_bytes(), "\x1b(B\x1b[m\x1b[?12l\x1b[?25h\r\r\n");
}

TEST_F(PtyFixture, LineOutputIsAStreamOfGlyphs) {
  start();
  term->line_output(std::string("A\r\n\x01\x1b[2J\xc9", 9));
  // Control bytes are drawn as glyphs: 0x01 is a smiling face, and ESC becomes a left arrow, so
  // [2J is printed as text and clears nothing. Line ends pass through, and the second \r is the
  // terminal's own, put before each newline.
  EXPECT_EQ(screen_bytes(), "A\r\r\n\xe2\x98\xba\xe2\x86\x90[2J\xe2\x95\x94");
}

TEST_F(PtyFixture, FixedClockRunsOn) {
  setenv("VORK_CLOCK", "2024-03-05 12:34:56", 1);
  start();
  tm fields{};
  fields.tm_year = 124;
  fields.tm_mon = 2;
  fields.tm_mday = 5;
  fields.tm_hour = 12;
  fields.tm_min = 34;
  fields.tm_sec = 56;
  // timegm() reads the fields as UTC, so the fixed clock is expected to count the given time
  // without any zone shift.
  int64_t base = timegm(&fields);
  int64_t first = term->wall_clock_s();
  EXPECT_GE(first, base);
  EXPECT_LE(first, base + 1);
  term->sleep_ms(1100);
  EXPECT_GE(term->wall_clock_s(), base + 1);
  unsetenv("VORK_CLOCK");
}

TEST_F(PtyFixture, MalformedFixedClockIsTheRealClock) {
  setenv("VORK_CLOCK", "2024-13-05 12:34:56", 1);
  start();
  time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  // Month 13 makes the value invalid. The real clock is expected as local time, hence the zone
  // offset added to the UTC seconds.
  int64_t expected = static_cast<int64_t>(now) + local.tm_gmtoff;
  EXPECT_NEAR(static_cast<double>(term->wall_clock_s()), static_cast<double>(expected), 2.0);
  unsetenv("VORK_CLOCK");
}

}  // namespace
