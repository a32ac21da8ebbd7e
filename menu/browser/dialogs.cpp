// SPDX-License-Identifier: GPL-2.0-or-later
// The File menu's two dialogs: a new file mask and a new browse directory.
#include <cstdint>
#include <string_view>

#include "menu/browser/browser.h"
#include "menu/core/core.h"
#include "menu/core/state.h"
#include "menu/screen/screen.h"
#include "platform/crt.h"

namespace {

// One line typed into the console window x1..x2 of line y, without the clock.
Str ReadDialogLine(int x1, int y, int x2) {
  ShowCursor();
  crt::window(x1, y, x2, y);
  crt::gotoxy(1, 1);
  Str line = crt::read_line();
  crt::window(1, 1, 80, 25);
  HideCursor();
  return line;
}

// The list has just painted over the open File menu; give it its box back.
void RedrawFileMenuBox(bool animated) {
  if (animated)
    DrawWindow(0, 1, 20, 6, 0x78);
  else
    DrawFrame(0, 1, 20, 6, 0x78);
}

}  // namespace

void FileMaskDialog() {
  ScreenCell Saved[116];
  crt::text_background(4);
  SaveRect(23, 7, 51, 10, Saved, 116);
  DrawWindow(23, 7, 49, 9, 0x4C);
  crt::text_color(15);
  crt::text_background(4);
  crt::gotoxy(26, 8);
  crt::write(std::string_view("Please input file mask"));
  crt::gotoxy(26, 9);
  crt::write(std::string_view("[*.*] "));
  Str s = ReadDialogLine(32, 9, 48);
  RestoreRect(23, 7, 51, 10, Saved, 116);
  crt::gotoxy(1, 1);

  FileMask = s.empty() ? Str("*.*") : s;
  RebuildFileList(FileList);
  TopIndex = 0;
  CursorIndex = 0;
  TagCount = 0;
  DrawFileList(FileList);
  RedrawFileMenuBox(true);
}

// Whether the search path of `dir` under the current mask fits a text. A
// directory where it would not is never entered: its listing could show
// neither its entries nor the ".." that leads back.
bool SearchPathFits(const Str& dir) {
  int length = dir.size() + FileMask.size();
  if (!dir.ends_with('\\')) length++;
  return length <= Str::kCapacity;
}

bool ListableDir(const Str& dir) {
  return SearchPathFits(dir) && DirExists(dir);
}

void ChangeDirDialog() {
  ScreenCell Saved[236];
  Str OldDir = BrowseDir;
  crt::text_background(4);
  SaveRect(13, 8, 71, 11, Saved, 236);
  DrawWindow(13, 8, 69, 10, 0x4C);
  crt::text_color(15);
  crt::text_background(4);
  crt::gotoxy(21, 9);
  crt::write(std::string_view(" Please input new dir "));

  bool retry = false;
  for (;;) {
    crt::text_color(15);
    crt::text_background(4);
    if (retry) {
      // The refused entry would otherwise show through the new one.
      crt::window(20, 10, 69, 10);
      crt::clrscr();
      crt::window(1, 1, 80, 25);
    }
    crt::gotoxy(16, 10);
    crt::write(std::string_view("[.] "));
    Str s = ReadDialogLine(20, 10, 69);

    if (s.empty() || s == ".") {
      RestoreRect(13, 8, 71, 11, Saved, 236);
      return;
    }
    if (s == "..") {
      if (BrowseDir.empty()) {
        RestoreRect(13, 8, 71, 11, Saved, 236);
        return;
      }
      int cut = BrowseDir.rfind('\\');
      s = cut < 0 ? Str() : BrowseDir.substr(0, cut);
    }
    if (s.size() > 1 && s.ends_with('\\') && s[1] != ':') s.truncate(s.size() - 1);

    // A path longer than a text holds is refused, never cut into another one.
    bool fits = true;
    if (s.starts_with("\\") || (s.size() > 1 && s[1] == ':')) {
      BrowseDir = s;
    } else {
      bool joined = BrowseDir.ends_with('\\');
      fits = BrowseDir.size() + (joined ? 0 : 1) + s.size() <= Str::kCapacity;
      if (fits) {
        if (!joined) BrowseDir += '\\';
        BrowseDir += s;
      }
    }

    if (fits && ListableDir(BrowseDir)) {
      CursorIndex = 0;
      TopIndex = 0;
      TagCount = 0;
      RestoreRect(13, 8, 71, 11, Saved, 236);
      RebuildFileList(FileList);
      DrawFileList(FileList);
      RedrawFileMenuBox(false);
      return;
    }

    BrowseDir = OldDir;
    crt::gotoxy(21, 9);
    crt::write(std::string_view(" INVALID -- try again "));
    retry = true;
  }
}
