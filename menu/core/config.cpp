// VORK.CFG: loading at start-up, saving in CloseDown, and the exit screen.
#include "menu/core/core.h"
#include "menu/screen/clock.h"
#include "menu/screen/screen.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/rtl.h"

namespace {

void ShowNewConfigNotice() {
  crt::text_color(15);
  crt::text_background(4);
  DrawWindow(23, 10, 55, 13, 0x4C);
  crt::gotoxy(27, 12);
  crt::write("Creating new config file....");
  crt::gotoxy(33, 13);
  crt::write("(press a key)");
  WaitKeyPress();
}

// The new file is written beside the old one and put in its place only when
// it is whole, so a full disk or a crash never loses the settings there are.
// A read-only VORK.CFG stays as it is.
void SaveConfiguration() {
  uint8_t attr = 0;
  if (dos::get_attr("VORK.CFG", attr) == dos::kOk &&
      (attr & (dos::kAttrReadOnly | dos::kAttrDirectory)))
    return;
  rtl::TextFile f;
  if (rtl::rewrite_whole(f, "VORK.CFG") != dos::kOk) return;
  bool whole = rtl::writeln(f, BrowseDir) == dos::kOk;
  whole = whole && rtl::writeln(f, PlayerOptions) == dos::kOk;
  whole = whole && rtl::writeln(f, PlayerCommand) == dos::kOk;
  whole = whole && rtl::writeln(f, NumStr(ExplodingWindows)) == dos::kOk;
  if (whole) rtl::commit(f);
  else rtl::close(f);
}

void FreeFileList() {
  FileEntry* p = FileList;
  while (p) {
    FileEntry* next = p->Next;
    DisposeFileEntry(p);
    p = next;
  }
  FileList = nullptr;
}

void DrawExitScreen() {
  DrawWindow(25, 7, 55, 17, 0x10);
  crt::text_color(15);
  crt::text_background(1);
  crt::gotoxy(27, 10);
  crt::write("VORK 1.00 - module music menu");
  crt::gotoxy(28, 11);
  crt::write("     by the VORK team");
  crt::gotoxy(28, 14);
  crt::write("     Free to copy and");
  crt::gotoxy(28, 15);
  crt::write("      to share, as is");
  crt::gotoxy(28, 17);
  crt::write("     Happy listening!");
}

}  // namespace

void LoadConfiguration() {
  rtl::TextFile f;
  bool missing = rtl::reset(f, "VORK.cfg") != dos::kOk;
  if (!missing) rtl::close(f);
  // The player's command comes from here: settings someone else could have
  // written are as good as none.
  if (!missing) missing = !dos::user_controls("VORK.cfg");
  if (missing) {
    ShowNewConfigNotice();
    BrowseDir = rtl::get_dir(0);
    PlayerOptions = "";
    PlayerCommand = "DMP.EXE";
    ExplodingWindows = 1;
    return;
  }
  dos::Error e = rtl::reset(f, "VORK.cfg");
  if (e) rtl::run_error(static_cast<uint8_t>(e));
  int32_t windows = 0;
  if ((e = rtl::readln(f, BrowseDir)) || (e = rtl::readln(f, PlayerOptions)) ||
      (e = rtl::readln(f, PlayerCommand)) || (e = rtl::readln_long(f, windows)))
    rtl::run_error(static_cast<uint8_t>(e));
  ExplodingWindows = static_cast<uint8_t>(windows);
  rtl::close(f);
}

void CloseDown() {
  if (DirExists(HomeDir)) rtl::ch_dir(HomeDir);
  else rtl::ch_dir("\\");
  SaveConfiguration();
  pc::set_int_vector(0x1C, SavedTickVector);
  FreeFileList();
  SetTextMode();
  DrawExitScreen();
  crt::text_color(7);
  crt::text_background(0);
  ShowCursor();
  crt::gotoxy(1, 24);
}

void QuitCommand() {
  CloseDown();
  rtl::halt(1);
}
