// SPDX-License-Identifier: GPL-2.0-or-later
// The File menu and its About box.
#include <cstdint>
#include <string_view>

#include "menu/browser/browser.h"
#include "menu/core/core.h"
#include "menu/menus/menus.h"
#include "menu/screen/clock.h"
#include "menu/screen/screen.h"
#include "platform/crt.h"

namespace {

struct AboutLine {
  uint8_t X, Y;
  const char* Text;
};

constexpr AboutLine AboutText[5] = {
    {27, 10, "VORK 1.00 - music menu - 1995"}, {28, 11, "     by the VORK authors"},
    {28, 14, "     This is freeware;"},        {28, 15, "      pass it around,"},
    {28, 17, "     but do not sell."},
};

// Set when a dialog that may refill the list ran while the menu was open.
bool ListMayHaveChanged;

void FileMaskItem() {
  ListMayHaveChanged = true;
  FileMaskDialog();
}

void ChangeDirItem() {
  ListMayHaveChanged = true;
  ChangeDirDialog();
}

}  // namespace

void AboutBox() {
  ScreenCell Saved[408];
  SaveRect(25, 7, 58, 18, Saved, 408);
  DrawWindow(25, 7, 55, 17, 0x31);
  crt::text_color(15);
  crt::text_background(3);
  for (const AboutLine& line : AboutText) {
    crt::gotoxy(line.X, line.Y);
    crt::write(std::string_view(line.Text));
  }
  WaitKeyPressWithClock();
  RestoreRect(25, 7, 58, 18, Saved, 408);
}

void FileMenu(uint8_t& NextMenu) {
  const Str Items[4] = {"^About VORK", "^File mask", "^Change directory", "E^xeunt --   Alt-X"};
  const MenuAction Actions[4] = {AboutBox, FileMaskItem, ChangeDirItem, QuitCommand};
  char HotKeys[4];
  ScreenCell Saved[161];
  uint8_t Sel = 0;

  NextMenu = 0;
  ListMayHaveChanged = false;
  SaveRect(0, 1, 22, 7, Saved, 161);
  DrawWindow(0, 1, 20, 6, 0x78);
  PullDownMenu(0, 1, 18, Items, Actions, HotKeys, 4, true, Sel);
  RestoreRect(0, 1, 22, 7, Saved, 161);
  // A dialog may have refilled the list while the menu was open: what lay
  // under the menu is then the old list, so the list is drawn again before
  // a neighbouring menu opens over it.
  if (ListMayHaveChanged) DrawFileList(FileList);
  if (Sel == MenuLeft) {
    NextMenu = 3;
    HighlightMenuTitle(3);
  } else if (Sel == MenuRight) {
    NextMenu = 2;
    HighlightMenuTitle(2);
  }
}
