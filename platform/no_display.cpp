// SPDX-License-Identifier: GPL-2.0-or-later
// The display of a program that shows nothing: it leaves the terminal to
// the programs it starts and never reads a key.
#include <time.h>

#include <cerrno>

#include "platform/backend.h"

namespace backend {
namespace {

int64_t monotonic_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

class NoDisplay final : public Backend {
 public:
  void present(const Screen&, Reason) override {}
  void line_output(std::string_view) override {}
  Event wait_event(int64_t deadline_ms) override {
    int64_t left = deadline_ms - monotonic_ms();
    if (left > 0) sleep_ms(static_cast<int>(left));
    return Event{EventKind::kTimeout, 0};
  }
  Event poll_event() override { return Event{}; }
  int64_t now_ms() override { return monotonic_ms(); }
  void sleep_ms(int ms) override {
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
  }
  int64_t wall_clock_s() override {
    time_t t = time(nullptr);
    tm local;
    localtime_r(&t, &local);
    return static_cast<int64_t>(t) + local.tm_gmtoff;
  }
  // The programs it starts have the terminal; when it went while one ran,
  // the session ends with it rather than start the next.
  void after_exec() override {
    end_if_hung_up(0);
    end_if_hung_up(1);
  }
  void shutdown(int) override {}
};

}  // namespace

Backend* make_no_display() { return new NoDisplay(); }

}  // namespace backend
