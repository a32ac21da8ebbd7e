// DMP.EXE on the platform: the command tail, DOS paths, the console, the
// text page and the BIOS keys.
#include <cstdlib>
#include <cstring>
#include <string>

#include "outside/player/player.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/pc.h"
#include "platform/rtl.h"
#include "platform/session.h"

namespace {

class DosIo : public dmp::PlayerIo {
 public:
  void Line(const std::string& text) override { crt::writeln(text); }
  bool Resolve(const std::string& dos_path, std::string& host_path) override {
    return host::resolve(dos_path.c_str(), host_path) == dos::kOk;
  }
  std::string ProgramDir() override {
    // The session's programs' directory, where the menu program writes the
    // list, whichever DMP.EXE the batch file started.
    const char* programs = session::get().dos.programs_dos_dir;
    if (*programs) return programs;
    std::string path = dos::program_path();
    size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
  }
  std::string Env(const char* name) override {
    size_t len = std::strlen(name);
    for (const char* e = dos::environment(); e && *e; e += std::strlen(e) + 1)
      if (std::strncmp(e, name, len) == 0 && e[len] == '=') return e + len + 1;
    const char* v = std::getenv(name);
    return v ? v : "";
  }
  uint16_t* BeginScreen() override {
    pc::set_video_mode(3);
    pc::set_cursor_type(0x20, 0);
    return pc::text_page();
  }
  void ShowScreen() override { pc::refresh_display(); }
  void EndScreen() override {
    // Run from a shell, what follows goes below the player's screen.
    pc::set_cursor_type(6, 7);
    pc::set_cursor_pos(0, 24);
    crt::writeln("");
    pc::refresh_display();
  }
  bool PollKey(uint16_t& key) override {
    if (pc::take_break()) {
      key = 0;
      return true;
    }
    if (!pc::key_available()) return false;
    key = pc::read_key();
    return true;
  }
  void SleepMs(int ms) override { crt::delay_ms(static_cast<unsigned>(ms)); }
  bool EndsProcess() override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  rtl::start(argc, argv);
  const uint8_t* tail = dos::command_tail();
  std::string text(reinterpret_cast<const char*>(tail + 1), tail[0]);
  DosIo io;
  int code = dmp::RunPlayer(text, io);
  rtl::halt(static_cast<uint8_t>(code));
}
