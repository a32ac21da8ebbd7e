// SPDX-License-Identifier: GPL-2.0-or-later
// The form both option menus share.
#include "menu/menus/menus.h"
#include "menu/options/options.h"
#include "menu/screen/screen.h"

// Carries an option menu from opening to closing. The screen is saved twice before DrawWindow
// changes it, then each pass builds the items and calls PullDownMenu until it answers above 252.
// NextMenu stays 0 unless the answer is MenuLeft or MenuRight.
void RunOptionMenu(const OptionMenuShape& Shape, uint8_t& NextMenu) {
  // The larger of the two saved areas: (8,1)-(62,15), 825 cells.
  static ScreenCell Saved[825];
  // Being static, both buffers are shared by all calls, so an item's action must not open another
  // option menu: it would overwrite the screen saved here.
  static ScreenCell Beneath[MainWindowCells];
  Str Items[OptionsItemCount];
  char HotKeys[OptionsItemCount];
  const uint8_t SaveX2 = Shape.X2 + 2, SaveY2 = Shape.Y2 + 1;
  const int Cells = (SaveX2 - Shape.X1 + 1) * (SaveY2 - Shape.Y1 + 1);
  NextMenu = 0;
  SaveRect(Shape.X1, Shape.Y1, SaveX2, SaveY2, Saved, Cells);
  SaveRect(0, 1, 79, 23, Beneath, MainWindowCells);
  DrawWindow(Shape.X1, Shape.Y1, Shape.X2, Shape.Y2, 0x78);
  MenuItem = 0;
  uint8_t Sel;
  do {
    Shape.BuildItems(Items);
    Sel = MenuItem;
    PullDownMenu(Shape.X1, Shape.Y1, Shape.Width, Items, Shape.Actions, HotKeys, Shape.Count, false, Sel);
  } while (Sel <= 252);
  RestoreRect(Shape.X1, Shape.Y1, SaveX2, SaveY2, Saved, Cells);
  RestoreRect(0, 1, 79, 23, Beneath, MainWindowCells);
  if (Sel == MenuLeft) {
    HighlightMenuTitle(Shape.LeftMenu);
    NextMenu = Shape.LeftMenu;
  } else if (Sel == MenuRight) {
    HighlightMenuTitle(Shape.RightMenu);
    NextMenu = Shape.RightMenu;
  }
}
