// SPDX-License-Identifier: GPL-2.0-or-later
// Enter: the play list vorktmp.tmp and the batch file rundmp.bat.
#include "menu/browser/browser.h"
#include "menu/core/core.h"
#include "menu/screen/clock.h"
#include "menu/screen/screen.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/rtl.h"

namespace {

Str FullPath(const FileEntry& entry) {
  Str path = BrowseDir;
  if (!path.ends_with('\\')) path += '\\';
  return path + entry.Name;
}

void ShowNoFilesBox() {
  ScreenCell saved[116];
  crt::text_background(4);
  SaveRect(26, 10, 54, 13, saved, 116);
  DrawWindow(26, 10, 52, 12, 0x4C);
  crt::gotoxy(28, 12);
  crt::text_color(15);
  crt::write("-=! No files selected !=-");
  WaitKeyPressWithClock();
  RestoreRect(26, 10, 54, 13, saved, 116);
}

constexpr int kFailureTextMax = 72;

// A play list or batch file that cannot be written is said in one line, and
// nothing is played: the browser and its tags stay as they were.
Str WriteFailureText(const Str& name, dos::Error error) {
  const char* why = error == dos::kAccessDenied || error == dos::kWriteProtected
                        ? "access denied or the disk is full"
                        : error == dos::kPathNotFound ? "no such directory"
                                                      : "the disk is full or cannot be written";
  Str dir = rtl::get_dir(0);
  if (!dir.ends_with('\\')) dir += '\\';
  Str path = dir + name;
  Str head = "Cannot write ";
  Str tail = Str(": ") + why;
  // One line in a box of the screen's width: a long path loses its front.
  int room = kFailureTextMax - head.size() - tail.size();
  if (path.size() > room) path = Str("...") + path.substr(path.size() - room + 3);
  return head + path + tail;
}

void ShowWriteFailureBox(const Str& text) {
  // The box, its shadow two columns to the right and one row below.
  ScreenCell saved[(kFailureTextMax + 6) * 4];
  uint8_t width = static_cast<uint8_t>(text.size() + 4);
  uint8_t left = static_cast<uint8_t>((80 - width) / 2);
  uint8_t right = static_cast<uint8_t>(left + width - 1);
  crt::text_background(4);
  SaveRect(left, 10, right + 2, 13, saved, static_cast<int>(sizeof saved / sizeof saved[0]));
  DrawWindow(left, 10, right, 12, 0x4C);
  crt::gotoxy(left + 3, 12);
  crt::text_color(15);
  crt::write(text);
  WaitKeyPressWithClock();
  RestoreRect(left, 10, right + 2, 13, saved, static_cast<int>(sizeof saved / sizeof saved[0]));
}

bool AnyTagged(const FileEntry* list) {
  for (const FileEntry* p = list; p; p = p->Next)
    if (p->Tag[0] != 0) return true;
  return false;
}

}  // namespace

void PlaySelection(FileEntry* list) {
  // With nothing tagged, Enter on a directory or drive is Space, decided
  // before the programs' drive is made current: a BrowseDir without a drive
  // letter must still mean the drive being browsed.
  if (!AnyTagged(list) && EntryAt(list, CursorIndex)->Attr >= 16) {
    SelectEntry(list, CursorIndex);
    return;
  }
  uint8_t browsedDrive = dos::current_drive();
  if (DirExists(ProgramDir)) rtl::ch_dir(ProgramDir);
  rtl::TextFile playList;
  dos::Error listError = rtl::rewrite(playList, "vorktmp.tmp");
  bool listMade = !listError;
  bool written = false;

  uint32_t n = 1;
  bool found;
  do {
    found = false;
    for (FileEntry* p = list; p && !found; p = p->Next)
      for (int slot = 0; slot < 3 && !found; ++slot)
        if (p->Tag[slot] == n) {
          if (!listError) listError = rtl::writeln(playList, FullPath(*p));
          written = true;
          ++n;
          found = true;
        }
  } while (found);

  if (!written) {
    FileEntry* p = EntryAt(list, CursorIndex);
    if (p->Attr < 8) {
      if (!listError) listError = rtl::writeln(playList, FullPath(*p));
      written = true;
    }
  }
  dos::Error closed = rtl::close(playList);
  if (!listError) listError = closed;

  // Only what this run made is taken away again: a name it could not
  // create may be someone else's.
  if (written && listError) {
    if (listMade) dos::remove("vorktmp.tmp");
    ShowWriteFailureBox(WriteFailureText("vorktmp.tmp", listError));
  } else if (written) {
    rtl::TextFile batch;
    dos::Error batchError = rtl::rewrite(batch, "rundmp.bat");
    bool batchMade = !batchError;
    const Str lines[4] = {"@echo off", PlayerCommand + " @VORKTMP.TMP" + PlayerOptions,
                          Str(static_cast<char>('A' + dos::current_drive())) + ":", "CD " + HomeDir};
    for (const Str& line : lines)
      if (!batchError) batchError = rtl::writeln(batch, line);
    closed = rtl::close(batch);
    if (!batchError) batchError = closed;
    if (!batchError) {
      CloseDown();
      rtl::halt(3);
    }
    // Half a batch file must never run, nor a list without one.
    if (batchMade) dos::remove("rundmp.bat");
    dos::remove("vorktmp.tmp");
    ShowWriteFailureBox(WriteFailureText("rundmp.bat", batchError));
  } else {
    ShowNoFilesBox();
  }
  dos::set_current_drive(browsedDrive);
  if (DirExists(BrowseDir)) rtl::ch_dir(BrowseDir);
  else rtl::ch_dir("\\");
}
