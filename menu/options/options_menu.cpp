// SPDX-License-Identifier: GPL-2.0-or-later
// The Options pull-down: the player's basic settings and its command.
#include "menu/core/state.h"
#include "menu/menus/menus.h"
#include "menu/options/options.h"
#include "menu/screen/screen.h"

// Supplies the Options menu's actions and shape and leaves the loop to RunOptionMenu. Actions take
// no arguments, so each wrapper fixes the field or switch it works on.
static void EditPlaybackRate() {
  ValueField(PlaybackRateField);
}
static void ToggleQuality() {
  ToggleSwitch('Q', false);
}
static void EditVolume() {
  ValueField(VolumeField);
}
// Without the L switch the item shows ON; the first step therefore appends " -L" and the next
// removes it.
static void ToggleLooping() {
  ToggleSwitch('L', true);
}
static void ToggleRandomOrder() {
  ToggleSwitch('O', false);
}
static void EditPlayerCommand() {
  ValueField(CommandLineField);
}

// The order must match the texts of BuildOptionsItems, since items and actions are handed over as
// parallel arrays.
static constexpr MenuAction OptionsActions[OptionsItemCount] = {
    EditPlaybackRate, CycleIrq,          CycleBasePort,   CycleDmaChannel,
    CycleSoundDevice, ToggleQuality,     EditVolume,      CycleDigitalEffect,
    ToggleLooping,    ToggleRandomOrder, CycleScreenRows, EditPlayerCommand};

void OptionsMenu(uint8_t& NextMenu) {
  static constexpr OptionMenuShape Shape = {8, 1, 60, 14, 50, OptionsItemCount, BuildOptionsItems, OptionsActions, 1, 3};
  RunOptionMenu(Shape, NextMenu);
}
