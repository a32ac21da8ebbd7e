// SPDX-License-Identifier: GPL-2.0-or-later
// The item texts of the two option menus, built anew from the settings
// every time the items are drawn: label, the value shown, "]".
#include "menu/core/state.h"
#include "menu/options/options.h"
#include "menu/screen/screen.h"

// Builds the item texts of both option menus from the current player settings and window style.
// Each builder fills an array owned by its caller, and the index ties a text to its action, so an
// item moved here must move in the action table too. Item closes the bracket that the label opens.
static Str Item(const char* Label, const Str& Shown) {
  return Str(Label) + Shown + "]";
}

// Items must have room for 12 texts.
void BuildOptionsItems(Str* Items) {
  Items[0] = Item("^Playback rate   [", SwitchValue('S'));
  Items[1] = Item("^IRQ             [", SwitchValue('I'));
  Items[2] = Item("^Base Port       [", SwitchValue('P'));
  Items[3] = Item("^DMA Channel     [", SwitchValue('D'));
  Items[4] = Item("^Sound Device    [", SoundDeviceName());
  Items[5] = Item("^Quality mode    [", SwitchState("Q", false));
  Items[6] = Item("^Volume          [", SwitchValue('A'));
  // PullDownMenu takes the first item whose hot character matches, so these must differ within a
  // menu; 'D' belongs to DMA Channel above, and this item answers to 'E'.
  Items[7] = Item("Digital ^Effect# [", SwitchValue('F'));
  Items[8] = Item("^Looping         [", SwitchState("L", true));
  Items[9] = Item("^Random order    [", SwitchState("O", false));
  Items[10] = Item("Scree^n rows     [", SwitchValue('Z'));
  Items[11] = Item("^Command line    [", PlayerCommand);
}

void BuildAdvancedItems(Str* Items) {
  Items[0] = Item("^Mono mode       [", SwitchState("M", false));
  Items[1] = Item("^8-bit mode      [", SwitchState("8", false));
  Items[2] = Item("^Buffer size     [", SwitchValue('T'));
  Items[3] = Item("^Panning         [", SwitchValue('N'));
  Items[4] = Item("E^xtended tempos [", SwitchState("E", true));
  Items[5] = Item("^DMA mode (GUS)  [", SwitchState("G", true));
  Items[6] = Item("GUS ^timer (GUS) [", SwitchState("GT", true));
  Items[7] = Item("Use ^EMS         [", SwitchState("B", true));
  Items[8] = Item("^Screen output   [", SwitchState("X", true));
  // The window style is no player switch, so it is read directly; a value other than 1 shows
  // DRAWN.
  Items[9] =
      ExplodingWindows == 1 ? Str("^Windows will be [BLOWN]") : Str("^Windows will be [DRAWN]");
}
