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
  rtl::rewrite(playList, "vorktmp.tmp");
  bool written = false;

  uint32_t n = 1;
  bool found;
  do {
    found = false;
    for (FileEntry* p = list; p && !found; p = p->Next)
      for (int slot = 0; slot < 3 && !found; ++slot)
        if (p->Tag[slot] == n) {
          rtl::writeln(playList, FullPath(*p));
          written = true;
          ++n;
          found = true;
        }
  } while (found);

  if (!written) {
    FileEntry* p = EntryAt(list, CursorIndex);
    if (p->Attr < 8) {
      rtl::writeln(playList, FullPath(*p));
      written = true;
    }
  }
  rtl::close(playList);

  if (written) {
    rtl::TextFile batch;
    rtl::rewrite(batch, "rundmp.bat");
    rtl::writeln(batch, "@echo off");
    rtl::writeln(batch, PlayerCommand + " @VORKTMP.TMP" + PlayerOptions);
    rtl::writeln(batch, Str(static_cast<char>('A' + dos::current_drive())) + ":");
    rtl::writeln(batch, "CD " + HomeDir);
    rtl::close(batch);
    CloseDown();
    rtl::halt(3);
  }
  ShowNoFilesBox();
  dos::set_current_drive(browsedDrive);
  if (DirExists(BrowseDir)) rtl::ch_dir(BrowseDir);
  else rtl::ch_dir("\\");
}
