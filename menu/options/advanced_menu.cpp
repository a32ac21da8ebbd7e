// SPDX-License-Identifier: GPL-2.0-or-later
// The Advanced Options pull-down: further player switches and the style
// in which windows open.
#include "menu/core/state.h"
#include "menu/menus/menus.h"
#include "menu/options/options.h"
#include "menu/screen/screen.h"

// Ties each Advanced Options item to the setting it changes. A MenuAction takes no arguments, so
// these small functions carry the switch letter and flag, and the menu function hands them over in
// a constant shape.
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

// The order must match BuildAdvancedItems: index 4 is the extended tempos item in both, with 'E'
// and true in both.
static constexpr MenuAction AdvancedActions[AdvancedItemCount] = {
    ToggleMono,   ToggleEightBit, EditBufferSize, EditPanning,        ToggleExtendedTempos,
    ToggleGusDma, ToggleGusTimer, ToggleEms,      ToggleScreenOutput, ToggleWindowStyle};

void AdvancedOptionsMenu(uint8_t& NextMenu) {
  static constexpr OptionMenuShape Shape = {17, 1, 59, 12, 40, AdvancedItemCount, BuildAdvancedItems, AdvancedActions, 2, 1};
  RunOptionMenu(Shape, NextMenu);
}
