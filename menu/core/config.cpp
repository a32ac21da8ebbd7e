// SPDX-License-Identifier: GPL-2.0-or-later
// VORK.CFG: loading at start-up, saving in CloseDown, and the exit screen.
#include "menu/core/core.h"
#include "menu/screen/clock.h"
#include "menu/screen/screen.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/rtl.h"

namespace {

// What the start-up found where VORK.CFG should be, when it is not a file
// to take the settings from.
enum ConfigNotice : uint8_t {
  NoNotice,
  NewConfig,   // none there, one can be made
  CannotMake,  // none there, and the directory takes no new file
  AnotherUsers,
  OthersMayWrite,
  OthersMayPlace,
  NotAFile,
  Unreadable,
};

// Only a file that was taken, or none at all where one can be made, is
// written back: what the user was told is not kept is left as it is.
bool KeepSettings;
bool ClosingDown;
bool EndingFromOutside;

Str ConfigPath() {
  Str path = rtl::get_dir(0);
  if (!path.ends_with('\\')) path += '\\';
  return path + "VORK.CFG";
}

// A path too long for a notice line keeps its end, where the file's name is.
Str FitPath(const Str& path, int room) {
  if (path.size() <= room) return path;
  return Str("...") + path.substr(path.size() - (room - 3));
}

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

// A notice in the same form, sized to its lines: the file's path, then what
// happened and what to do.
void ShowNotice(const Str& path, const char* second, const char* third) {
  constexpr int NoticeRoom = 70;
  Str lines[3] = {FitPath(path, NoticeRoom), second, third};
  int width = 13;
  for (const Str& line : lines)
    if (line.size() > width) width = line.size();
  uint8_t x1 = static_cast<uint8_t>((80 - (width + 6)) / 2);
  uint8_t x2 = static_cast<uint8_t>(x1 + width + 5);
  uint8_t y1 = 9, y2 = 14;
  crt::text_color(15);
  crt::text_background(4);
  DrawWindow(x1, y1, x2, y2, 0x4C);
  for (int i = 0; i < 3; ++i) {
    crt::gotoxy(x1 + 4, y1 + 2 + i);
    crt::write(lines[i]);
  }
  crt::gotoxy((x1 + x2) / 2 - 5, y2);
  crt::write("(press a key)");
  WaitKeyPress();
}

void ShowConfigNotice(ConfigNotice notice) {
  Str path = ConfigPath();
  switch (notice) {
    case NoNotice: break;
    case NewConfig: ShowNewConfigNotice(); break;
    case CannotMake:
      ShowNotice(path, "cannot be made: the directory cannot be written,",
                 "so the settings of this run are not kept.");
      break;
    case AnotherUsers:
      ShowNotice(path, "belongs to another user: it is neither read nor changed,",
                 "and the settings of this run are not kept.");
      break;
    case OthersMayWrite:
      ShowNotice(path, "can be changed by others: it is not read or changed, and the",
                 "settings are not kept. Make it yours alone: chmod go-w VORK.CFG");
      break;
    case OthersMayPlace:
      ShowNotice(path, "has another name, which another user may have made: it is",
                 "not read or changed, and the settings of this run are not kept.");
      break;
    case NotAFile:
      ShowNotice(path, "is not a plain file: it is left as it is, and the",
                 "settings of this run are not kept.");
      break;
    case Unreadable:
      ShowNotice(path, "cannot be read: it is left as it is, and the",
                 "settings of this run are not kept.");
      break;
  }
}

ConfigNotice NoticeFor(dos::Trust trust) {
  switch (trust) {
    case dos::Trust::kTaken: return NoNotice;
    case dos::Trust::kMissing: return dos::may_create("VORK.CFG") ? NewConfig : CannotMake;
    case dos::Trust::kNotAFile: return NotAFile;
    case dos::Trust::kUnreadable: return Unreadable;
    case dos::Trust::kAnotherUsers: return AnotherUsers;
    case dos::Trust::kOthersMayWrite: return OthersMayWrite;
    case dos::Trust::kOthersMayPlace: return OthersMayPlace;
  }
  return NotAFile;
}

// The new file is written beside the old one and put in its place only when
// it is whole, so a full disk or a crash never loses the settings there are.
// True when the settings are kept, or a read-only VORK.CFG was left as the
// user made it.
bool SaveConfiguration() {
  uint8_t attr = 0;
  if (dos::get_attr("VORK.CFG", attr) == dos::kOk && (attr & dos::kAttrReadOnly)) return true;
  rtl::TextFile f;
  if (rtl::rewrite_whole(f, "VORK.CFG") != dos::kOk) return false;
  bool whole = rtl::writeln(f, BrowseDir) == dos::kOk;
  whole = whole && rtl::writeln(f, PlayerOptions) == dos::kOk;
  whole = whole && rtl::writeln(f, PlayerCommand) == dos::kOk;
  whole = whole && rtl::writeln(f, NumStr(ExplodingWindows)) == dos::kOk;
  if (!whole) {
    rtl::close(f);
    return false;
  }
  return rtl::commit(f) == dos::kOk;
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
  // The file that was checked is the one read.
  rtl::TextFile f;
  dos::Trust trust;
  dos::Error e = rtl::reset_taken(f, "VORK.cfg", trust);
  ConfigNotice notice = NoticeFor(trust);
  KeepSettings = notice == NoNotice || notice == NewConfig;
  if (notice != NoNotice) {
    if (!e) rtl::close(f);
    ShowConfigNotice(notice);
    BrowseDir = rtl::get_dir(0);
    PlayerOptions = "";
    PlayerCommand = "DMP.EXE";
    ExplodingWindows = 1;
    return;
  }
  if (e) rtl::run_error(static_cast<uint8_t>(e));
  int32_t windows = 0;
  if ((e = rtl::readln(f, BrowseDir)) || (e = rtl::readln(f, PlayerOptions)) ||
      (e = rtl::readln(f, PlayerCommand)) || (e = rtl::readln_long(f, windows)))
    rtl::run_error(static_cast<uint8_t>(e));
  ExplodingWindows = static_cast<uint8_t>(windows);
  rtl::close(f);
}

void CloseDown() {
  ClosingDown = true;
  if (DirExists(HomeDir)) rtl::ch_dir(HomeDir);
  else rtl::ch_dir("\\");
  // Said once, at the end; with the terminal gone or the session ending
  // there is no one to press a key, so such an end no longer waits for one.
  if (KeepSettings && !SaveConfiguration()) {
    rtl::set_outside_end_proc(nullptr);
    if (!EndingFromOutside)
      ShowNotice(ConfigPath(), "could not be written: the settings of this run", "are not kept.");
  }
  pc::set_int_vector(0x1C, SavedTickVector);
  FreeFileList();
  SetTextMode();
  DrawExitScreen();
  crt::text_color(7);
  crt::text_background(0);
  ShowCursor();
  crt::gotoxy(1, 24);
}

// The terminal closed or the session was ended (SIGHUP, SIGTERM): the
// user closed a window, so the settings are kept as on a normal end.
void EndFromOutside() {
  if (ClosingDown) return;
  EndingFromOutside = true;
  CloseDown();
  rtl::halt(1);
}

void QuitCommand() {
  CloseDown();
  rtl::halt(1);
}
