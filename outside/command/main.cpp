#include <string_view>

#include "outside/command/command.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/rtl.h"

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
  dos::terminate(static_cast<uint8_t>(shell.RunLine(*line)));
}
