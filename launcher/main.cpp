// SPDX-License-Identifier: GPL-2.0-or-later
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/launcher.h"
#include "platform/pc.h"
#include "platform/rtl.h"

namespace {

const char kUsage[] =
    "Usage: vork [DIR]\n"
    "       vork -h | --help | -V | --version\n"
    "\n"
    "VORK is a full-screen 80 x 25 text front-end for module music: browse DOS\n"
    "drives and directories, tag files in the order they are to be played (up to\n"
    "three times each), set the player's switches in menus, and press Enter to\n"
    "play the list with DMP.EXE. When the player ends you are back in the browser.\n"
    "\n"
    "Keys:\n"
    "  arrows, PgUp, PgDn   move the highlight\n"
    "  Space                tag the file with the next play number; on a\n"
    "                       directory or drive, go there\n"
    "  Backspace            take the file's last play number back\n"
    "  Enter                play the tagged files (or the highlighted one)\n"
    "  Alt-F, Alt-O, Alt-A  the File, Options and Advanced Options menus\n"
    "  Tab                  the menu bar\n"
    "  F1                   help\n"
    "  Esc, Alt-X           quit\n"
    "\n"
    "Environment:\n"
    "  VORK_DRIVES    DOS drives, ';'-separated LETTER=HOSTDIR[=LABEL] entries,\n"
    "                 e.g. 'C=/srv/music=MUSIC;D=/media/usb'; without it C: is\n"
    "                 the host root and VORK starts in the current directory\n"
    "  VORK_PROGRAMS  the directory for the play list and the batch file\n"
    "                 (default: the programs' own directory, or a private one,\n"
    "                 $XDG_RUNTIME_DIR/vork or /tmp/vork-UID)\n"
    "  DMP_WAV        the player writes this WAV file instead of playing\n"
    "  ESCDELAY       ms before a lone Esc counts (default 25; 100 over ssh)\n"
    "\n"
    "VORK starts in DIR (default: the current directory) as if started there;\n"
    "the settings are kept in VORK.CFG in that directory. Standard output must\n"
    "be a terminal.\n"
    "\n"
    "See the manual: man vork (the player: man dmp).\n";

const char kVersion[] = "vork " VORK_VERSION "\n";

void Say(int fd, const char* text, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, text, size);
    if (n <= 0) return;
    text += n;
    size -= static_cast<size_t>(n);
  }
}

[[noreturn]] void Refuse(int code, const std::string& line) {
  std::string text = "vork: " + line + "\n";
  Say(2, text.data(), text.size());
  _exit(code);
}

// A name as typed, in quotes, with nothing in it that a terminal acts on.
std::string Quoted(const char* name) {
  std::string out = "'";
  for (const char* p = name; *p && out.size() < 200; ++p)
    out += static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F ? '?' : *p;
  return out + "'";
}

// The host's conventions are answered before anything of DOS is set up, so
// they never touch the terminal. A directory is made current first: VORK
// then starts there exactly as if it had been started from it.
void HostCommandLine(int argc, char** argv) {
  const char* dir = nullptr;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (options && (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0)) {
      Say(1, kUsage, sizeof kUsage - 1);
      _exit(0);
    }
    if (options && (std::strcmp(arg, "-V") == 0 || std::strcmp(arg, "--version") == 0)) {
      Say(1, kVersion, sizeof kVersion - 1);
      _exit(0);
    }
    if (options && std::strcmp(arg, "--") == 0) {
      options = false;
    } else if (options && arg[0] == '-' && arg[1] != '\0') {
      Refuse(2, "unknown option " + Quoted(arg) + " (see vork --help)");
    } else if (dir) {
      Refuse(2, "one directory only: " + Quoted(dir) + " and " + Quoted(arg) + " (see vork --help)");
    } else {
      dir = arg;
    }
  }
  if (!dir) return;
  struct stat st;
  if (stat(dir, &st) != 0) Refuse(1, Quoted(dir) + ": " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) Refuse(1, Quoted(dir) + ": not a directory");
  if (chdir(dir) != 0) Refuse(1, Quoted(dir) + ": " + std::strerror(errno));
  // What a shell that had gone there would tell the programs it starts.
  char here[4096];
  if (getcwd(here, sizeof here)) setenv("PWD", here, 1);
}

}  // namespace

int main(int argc, char** argv) {
  HostCommandLine(argc, argv);
  // Said before the session is made, so that nothing of it is left behind.
  pc::check_display();
  rtl::start(argc, argv);
  LauncherMain();
}

// The launcher stays resident, so it does without the C++ run-time's
// demangling message on an unexpected end (the biggest piece of library
// code it would otherwise carry); such an end is a crash like any other.
namespace __gnu_cxx {
void __verbose_terminate_handler() { __builtin_trap(); }
}  // namespace __gnu_cxx
