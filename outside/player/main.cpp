// SPDX-License-Identifier: GPL-2.0-or-later
// DMP.EXE on the platform: the command tail, DOS paths, the console, the
// text page and the BIOS keys. Run by the shell's name for it, `dmp` (the
// link beside `vork`), it takes the shell's words and host file names as
// they are, beside DOS names; as DMP.EXE it is the DOS program it always was.
#include <limits.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "outside/player/decoder.h"
#include "outside/player/player.h"
#include "outside/player/settings.h"
#include "outside/player/source.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/pc.h"
#include "platform/rtl.h"
#include "platform/session.h"

namespace {

const char kUsage[] =
    "Usage: dmp [SWITCH]... [FILE | DIR | @LIST]...\n"
    "       dmp -h | --help | -V | --version\n"
    "\n"
    "Plays modules (MOD, S3M, XM, IT and every other format libopenmpt reads,\n"
    "also inside ZIP, 7z, LHA/LZH, RAR, CAB and tar archives) to the sound\n"
    "device, or with DMP_WAV=FILE into a WAV file. FILE is a host file name as\n"
    "the shell gives it, or a DOS name; DIR plays the files under it in name\n"
    "order; @LIST plays the files a play list names, one a line. After --\n"
    "every word names a file.\n"
    "\n"
    "Switches, as vork's menus write them:\n"
    "  -S<rate>   output rate, 4000 to 60000 (default 44100)\n"
    "  -Q         8-tap interpolation (default linear)\n"
    "  -A<n>      volume in percent, 0 to 999 (default 100)\n"
    "  -L         play each module once, without its loop and fade\n"
    "  -O         random order\n"
    "  -M         mono\n"
    "  -8         8-bit output\n"
    "  -N<n>      stereo separation in percent, 0 to 100 (default 100)\n"
    "  -T<ms>     buffer ahead of the device, 20 to 2000 (default 250)\n"
    "  -X         no screen: a line per module played\n"
    "\n"
    "Keys: Right/n next, Left/p previous, Space pause, +/- volume, Esc/q quit.\n"
    "See the manual: man dmp.\n";

const char kVersion[] = "dmp " VORK_VERSION "\n";

void Say(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

// The host's conventions, answered before anything of DOS is set up.
// Long options are the shell's alone: the player's own switches are one
// letter, and go on as under VORK.
void HostOptions(int argc, char** argv) {
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
      Say(1, kUsage);
      std::exit(0);
    }
    if (std::strcmp(arg, "-V") == 0 || std::strcmp(arg, "--version") == 0) {
      Say(1, kVersion);
      std::exit(0);
    }
    if (arg[0] == '-' && arg[1] == '-') {
      std::string shown;
      for (const char* p = arg; *p && shown.size() < 100; ++p)
        shown += static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F ? '?' : *p;
      Say(2, "dmp: unknown option '" + shown + "' (see dmp --help)\n");
      std::exit(2);
    }
  }
}

// Host text for the user's terminal in the user's own character set: what
// the locale cannot show, and every control character, becomes '?'.
std::string Printable(const std::string& text) {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  locale_t before = locale != static_cast<locale_t>(0) ? uselocale(locale) : static_cast<locale_t>(0);
  std::string out;
  std::mbstate_t state{};
  for (size_t i = 0; i < text.size();) {
    wchar_t wc;
    size_t n = std::mbrtowc(&wc, text.data() + i, text.size() - i, &state);
    if (n == 0 || n > text.size() - i || !std::iswprint(static_cast<wint_t>(wc))) {
      out += '?';
      state = std::mbstate_t{};
      ++i;
      continue;
    }
    out.append(text, i, n);
    i += n;
  }
  if (locale != static_cast<locale_t>(0)) {
    uselocale(before);
    freelocale(locale);
  }
  return out;
}

class DosIo : public dmp::PlayerIo {
 public:
  explicit DosIo(bool from_shell) : from_shell_(from_shell) {}
  void Line(const std::string& text) override {
    // Under VORK the text is the DOS console's, code page 437; from a shell
    // it names host files, and the terminal shows it as the shell would.
    if (from_shell_)
      Say(1, Printable(text) + "\n");
    else
      crt::writeln(text);
  }
  bool Resolve(const std::string& name, std::string& host_path) override {
    // From a shell a name is first what the shell means by it; a DOS name
    // that names no host file as it stands still plays.
    struct stat st;
    if (from_shell_ && !name.empty() && stat(name.c_str(), &st) == 0) {
      host_path = name;
      return true;
    }
    return host::resolve(name.c_str(), host_path) == dos::kOk;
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
  bool WaitKey(int ms) override { return pc::wait_key_ms(ms); }
  bool EndsProcess() override { return true; }
  // The shell keeps the lines on the screen; nothing comes back over them.
  bool NoticeWaits() override { return !from_shell_; }
  size_t LongestName() override { return from_shell_ ? PATH_MAX - 1 : 255; }

 private:
  bool from_shell_;
};

// The shell's words: a directory stands for the files under it, in place.
int RunFromShell(int argc, char** argv, DosIo& io) {
  dmp::Settings settings;
  std::vector<std::string> messages;
  dmp::ParseArguments(std::vector<std::string>(argv + 1, argv + argc), settings, messages);
  std::vector<std::string> paths;
  for (const std::string& path : settings.paths) {
    struct stat st;
    std::string why;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      paths.push_back(path);
    } else if (!dmp::FilesUnder(path, paths, why)) {
      messages.push_back("Skipping " + path + ": " + why);
    }
  }
  settings.paths = paths;
  // Into a pipe or a file the screen would be escape codes: lines only.
  if (!pc::page_can_show()) settings.no_screen = true;
  return dmp::RunPlayer(settings, messages, io);
}

// DOS never starts a program by a name without an extension, so only a
// shell calls the player `dmp`.
bool CalledByShell(const char* argv0) {
  const char* name = std::strrchr(argv0, '/');
  return std::strcmp(name ? name + 1 : argv0, "dmp") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool from_shell = argc > 0 && CalledByShell(argv[0]);
  if (from_shell) HostOptions(argc, argv);
  dmp::Decoder::PrimeLibrary();
  rtl::start(argc, argv);
  DosIo io(from_shell);
  int code;
  if (from_shell) {
    code = RunFromShell(argc, argv, io);
  } else {
    const uint8_t* tail = dos::command_tail();
    code = dmp::RunPlayer(std::string(reinterpret_cast<const char*>(tail + 1), tail[0]), io);
  }
  rtl::halt(static_cast<uint8_t>(code));
}
