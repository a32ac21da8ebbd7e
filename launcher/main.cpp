#include <unistd.h>

#include <cstring>

#include "launcher/launcher.h"
#include "platform/rtl.h"

namespace {

const char kUsage[] =
    "Usage: vork [--help | --version]\n"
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
    "The settings are kept in VORK.CFG in the directory where vork is started.\n"
    "\n"
    "Other arguments are ignored. See the manual: man vork (the player: man dmp).\n";

const char kVersion[] = "vork " VORK_VERSION "\n";

void Say(const char* text, size_t size) {
  while (size > 0) {
    ssize_t n = write(1, text, size);
    if (n <= 0) return;
    text += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The two host conventions are answered before anything of DOS is set up,
  // so they never touch the terminal; every other argument goes unread.
  if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
    Say(kUsage, sizeof kUsage - 1);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    Say(kVersion, sizeof kVersion - 1);
    return 0;
  }
  rtl::start(argc, argv);
  LauncherMain();
}

// The launcher stays resident, so it does without the C++ run-time's
// demangling message on an unexpected end (the biggest piece of library
// code it would otherwise carry); such an end is a crash like any other.
namespace __gnu_cxx {
void __verbose_terminate_handler() { __builtin_trap(); }
}  // namespace __gnu_cxx
