// The Advanced Options pull-down: further player switches and the style
// in which windows open.
#include "menu/core/state.h"
#include "menu/menus/menus.h"
#include "menu/options/options.h"
#include "menu/screen/screen.h"

static void ToggleMono() {
  ToggleSwitch('M', false);
}
static void ToggleEightBit() {
  ToggleSwitch('8', false);
}
static void EditBufferSize() {
  ValueField(BufferSizeField);
}
static void EditPanning() {
  ValueField(PanningField);
}
static void ToggleExtendedTempos() {
  ToggleSwitch('E', true);
}
static void ToggleGusDma() {
  ToggleSwitch('G', true);
}
static void ToggleEms() {
  ToggleSwitch('B', true);
}
static void ToggleScreenOutput() {
  ToggleSwitch('X', true);
}

static constexpr MenuAction AdvancedActions[AdvancedItemCount] = {
    ToggleMono,   ToggleEightBit, EditBufferSize, EditPanning,        ToggleExtendedTempos,
    ToggleGusDma, ToggleGusTimer, ToggleEms,      ToggleScreenOutput, ToggleWindowStyle};

void AdvancedOptionsMenu(uint8_t& NextMenu) {
  static ScreenCell Beneath[MainWindowCells];
  static ScreenCell Saved[585];
  Str Items[AdvancedItemCount];
  char HotKeys[AdvancedItemCount];
  NextMenu = 0;
  SaveRect(17, 1, 61, 13, Saved, 585);
  SaveRect(0, 1, 79, 23, Beneath, MainWindowCells);
  DrawWindow(17, 1, 59, 12, 0x78);
  MenuItem = 0;
  uint8_t Sel;
  do {
    BuildAdvancedItems(Items);
    Sel = MenuItem;
    PullDownMenu(17, 1, 40, Items, AdvancedActions, HotKeys, AdvancedItemCount, false, Sel);
  } while (Sel <= 252);
  RestoreRect(17, 1, 61, 13, Saved, 585);
  RestoreRect(0, 1, 79, 23, Beneath, MainWindowCells);
  if (Sel == MenuLeft) {
    HighlightMenuTitle(2);
    NextMenu = 2;
  } else if (Sel == MenuRight) {
    HighlightMenuTitle(1);
    NextMenu = 1;
  }
}
