// The Options pull-down: the player's basic settings and its command.
#include "menu/core/state.h"
#include "menu/menus/menus.h"
#include "menu/options/options.h"
#include "menu/screen/screen.h"

static void EditPlaybackRate() {
  ValueField(PlaybackRateField);
}
static void ToggleQuality() {
  ToggleSwitch('Q', false);
}
static void EditVolume() {
  ValueField(VolumeField);
}
static void ToggleLooping() {
  ToggleSwitch('L', true);
}
static void ToggleRandomOrder() {
  ToggleSwitch('O', false);
}
static void EditPlayerCommand() {
  ValueField(CommandLineField);
}

static constexpr MenuAction OptionsActions[OptionsItemCount] = {
    EditPlaybackRate, CycleIrq,          CycleBasePort,   CycleDmaChannel,
    CycleSoundDevice, ToggleQuality,     EditVolume,      CycleDigitalEffect,
    ToggleLooping,    ToggleRandomOrder, CycleScreenRows, EditPlayerCommand};

void OptionsMenu(uint8_t& NextMenu) {
  static ScreenCell Beneath[MainWindowCells];
  static ScreenCell Saved[825];
  Str Items[OptionsItemCount];
  char HotKeys[OptionsItemCount];
  NextMenu = 0;
  SaveRect(8, 1, 62, 15, Saved, 825);
  SaveRect(0, 1, 79, 23, Beneath, MainWindowCells);
  DrawWindow(8, 1, 60, 14, 0x78);
  MenuItem = 0;
  // The engine returns after every key so that the items, which show the
  // line, are built again before the next one.
  uint8_t Sel;
  do {
    BuildOptionsItems(Items);
    Sel = MenuItem;
    PullDownMenu(8, 1, 50, Items, OptionsActions, HotKeys, OptionsItemCount, false, Sel);
  } while (Sel <= 252);
  RestoreRect(8, 1, 62, 15, Saved, 825);
  RestoreRect(0, 1, 79, 23, Beneath, MainWindowCells);
  if (Sel == MenuLeft) {
    HighlightMenuTitle(1);
    NextMenu = 1;
  } else if (Sel == MenuRight) {
    HighlightMenuTitle(3);
    NextMenu = 3;
  }
}
