// SPDX-License-Identifier: GPL-2.0-or-later
// Start-up and the key loop of the menu program.
#include "common/start_token.h"
#include "menu/browser/browser.h"
#include "menu/core/core.h"
#include "menu/menus/menus.h"
#include "menu/screen/clock.h"
#include "menu/screen/screen.h"
#include "platform/crt.h"
#include "platform/pc.h"
#include "platform/rtl.h"

namespace {

// Every end of the program, a Ctrl-Break or a run-time error included,
// leaves the timer tick as it found it.
void RestoreTickVector() {
  pc::set_int_vector(0x1C, SavedTickVector);
}

// Drive errors make the failing call return an error, never a prompt.
void CriticalErrorHandler(pc::IntRegs& regs) {
  regs.ax = static_cast<uint16_t>((regs.ax & 0xFF00) | 3);
}

void ExtendedKey(uint8_t code) {
  switch (code) {
    case 33: RunMenuChain(1); break;
    case 24: RunMenuChain(2); break;
    case 30: RunMenuChain(3); break;
    case 45: CloseDown(); rtl::halt(1);
    case 59: HelpScreen(); break;
    case 61: ToggleHostName(); break;
    case 72: CursorUp(); break;
    case 80: CursorDown(); break;
    case 75: CursorLeft(); break;
    case 77: CursorRight(); break;
    case 73: CursorPageUp(); break;
    case 81: CursorPageDown(); break;
    case 71: CursorHome(); break;
    case 79: CursorEnd(); break;
  }
}

void PlainKey(char key) {
  switch (key) {
    case 32: SelectEntry(FileList, CursorIndex); break;
    case 8: UntagEntry(FileList, CursorIndex); break;
    case 13: PlaySelection(FileList); break;
    case 27: CloseDown(); rtl::halt(1);
    case 9: RunMenuBar(); break;
  }
}

[[noreturn]] void KeyLoop() {
  for (;;) {
    DrawFileList(FileList);
    char key = ReadKeyWithClock();
    if (key == 0)
      ExtendedKey(static_cast<uint8_t>(crt::read_key()));
    else
      PlainKey(key);
  }
}

}  // namespace

void SetTextMode() {
  pc::set_video_mode(3);
}

bool DirExists(const Str& path) {
  Str saved = rtl::get_dir(0);
  bool exists = rtl::ch_dir(path) == 0;
  rtl::ch_dir(saved);
  return exists;
}

void FindProgramDir() {
  Str path = rtl::param_str(0);
  int last = path.rfind('\\');
  if (last < 0)
    ProgramDir = rtl::get_dir(0);
  else
    ProgramDir = path.substr(0, last);
  // A root is held with its backslash: a bare "C:" would make only the
  // drive current, and the two files would land in the browsed directory.
  if (last >= 0 && (ProgramDir.empty() || ProgramDir.ends_with(':'))) ProgramDir += '\\';
}

void VorkUi() {
  FindProgramDir();
  if (!(rtl::param_str(1) == StartToken)) {
    crt::write("This program is called by VORK.EXE");
    rtl::halt(0);
  }
  SetTextMode();
  SavedTickVector = pc::get_int_vector(0x1C);
  rtl::add_exit_proc(RestoreTickVector);
  pc::set_int_vector(0x24, CriticalErrorHandler);
  TickCount = 9;
  HideCursor();
  PaintDesktop();
  LoadConfiguration();
  BuildDriveList();
  DrawWindow(0, 1, 79, 23, 0x1F);
  DrawStatusLine();
  DrawMenuBar();
  HomeDir = rtl::get_dir(0);
  rtl::set_outside_end_proc(EndFromOutside);
  FileMask = "*.*";
  if (!ListableDir(BrowseDir)) BrowseDir = "\\";
  FileList = NewFileEntry();
  BuildFileList(FileList);
  TopIndex = 0;
  CursorIndex = 0;
  TagCount = 0;
  KeyLoop();
}
