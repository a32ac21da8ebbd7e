// SPDX-License-Identifier: GPL-2.0-or-later
#include <string_view>

#include "outside/command/command.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/rtl.h"

namespace {
constexpr unsigned kReadableMs = 3000;
}  // namespace

int main(int argc, char** argv) {
  rtl::start(argc, argv);
  pc::set_int_vector(0x23, [](pc::IntRegs&) { command::NoteBreak(); });
  const uint8_t* t = dos::command_tail();
  std::string_view tail(reinterpret_cast<const char*>(t + 1), t[0]);
  auto line = command::LineAfterSwitch(tail);
  if (!line) {
    static const char kNotice[] = "COMMAND.COM runs one command line: COMMAND /C line\r\n";
    uint16_t done;
    dos::write(1, kNotice, sizeof kNotice - 1, done);
    dos::terminate(0);
  }
  command::Shell shell;
  int code = shell.RunLine(*line);
  // A play that could not start: whoever comes next (the menu program)
  // draws over the screen, so the lines stay a while first.
  if (shell.BatchJobStartedNothing()) {
    static const char kWait[] = "(press a key)";
    uint16_t done;
    dos::write(1, kWait, sizeof kWait - 1, done);
    for (unsigned waited = 0; waited < kReadableMs && !pc::key_available(); waited += 50) {
      if (pc::take_break()) break;
      crt::delay_ms(50);
    }
    if (pc::key_available()) pc::read_key();
    dos::write(1, "\r\n", 2, done);
  }
  dos::terminate(static_cast<uint8_t>(code));
}
