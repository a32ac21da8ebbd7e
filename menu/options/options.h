// SPDX-License-Identifier: GPL-2.0-or-later
// The player's switches in PlayerOptions, the two option menus and the
// player command editor.
#pragma once

#include <cstdint>

#include "menu/menus/menus.h"
#include "platform/str.h"

Str SwitchValue(char letter);
Str SwitchState(const Str& name, bool absentMeansOn);
void RemoveSwitch(char letter);
void RemoveTwoLetterSwitch(const Str& name);
void AppendSwitch(const Str& text);

// Decimal or $hexadecimal, -32768 to 32767; false (and 0) when it fails.
bool ParseInteger(const Str& text, int& value);
Str SoundDeviceName();
Str UpperCaseText(const Str& text);

void OptionsMenu(uint8_t& NextMenu);
void AdvancedOptionsMenu(uint8_t& NextMenu);

// The steps of the cycled items: each moves its switch to the end of the
// line with the next value, or leaves it absent after the last one.
void CycleIrq();
void CycleBasePort();
void CycleDmaChannel();
void CycleSoundDevice();
void CycleDigitalEffect();
void CycleScreenRows();

// The on/off items. AbsentMeansOn is the state the item shows without its
// switch; the switch's presence shows the other one.
void ToggleSwitch(char Letter, bool AbsentMeansOn);
void ToggleGusTimer();
void ToggleWindowStyle();

// The item texts, built from PlayerOptions, PlayerCommand and
// ExplodingWindows: twelve for the Options menu, ten for the other.
constexpr int OptionsItemCount = 12;
constexpr int AdvancedItemCount = 10;
void BuildOptionsItems(Str* Items);
void BuildAdvancedItems(Str* Items);

// The typed-value fields: where each stands, which lines clear its
// switch, what it accepts and how it refuses.
enum ClearRule : uint8_t { ClearsOnBlankOrZero, ClearsOnBlank, ClearsNever };

struct ValueFieldMember {
  char Letter;  // the switch; 0 for the player command
  uint8_t Row;
  uint8_t BracketCol;  // the field runs from BracketCol + 1 to FieldRight
  uint8_t FieldRight;
  ClearRule Clears;
  bool (*Accepts)(const Str& Line);
  const char* Message;
  uint8_t BoxX1, BoxY1, BoxX2, BoxY2;
};

extern const ValueFieldMember PlaybackRateField;
extern const ValueFieldMember VolumeField;
extern const ValueFieldMember BufferSizeField;
extern const ValueFieldMember PanningField;
extern const ValueFieldMember CommandLineField;

bool PlaybackRateAccepted(const Str& Line);
bool VolumeAccepted(const Str& Line);
bool BufferSizeAccepted(const Str& Line);
bool PanningAccepted(const Str& Line);
bool PlayerCommandAccepted(const Str& Line);

// What one typed line does to the member's setting; a refused line changes
// nothing and the field asks again.
enum FieldOutcome : uint8_t { FieldUnchanged, FieldCleared, FieldStored, FieldRefused };
FieldOutcome ApplyFieldLine(const ValueFieldMember& Member, const Str& Line);

// The text the item shows between its brackets while the field opens.
Str FieldShownValue(const ValueFieldMember& Member);

// Reads lines in place of the item's value until one is not refused.
void ValueField(const ValueFieldMember& Member);

// An item that shows a long value (a long player command, a value written
// by hand into VORK.CFG) runs over the window's border and on into the rows
// below, past the area the menu saves. Both option menus therefore also keep
// the main window's rows and put them back when they close.
constexpr int MainWindowCells = 80 * 23;

// What tells the two option menus apart; both run the menu-procedure form
// with an engine that returns after every key, so that the items are built
// again from the line before the next one.
struct OptionMenuShape {
  uint8_t X1, Y1, X2, Y2;  // the window; the saved area is two columns wider and a row taller
  uint8_t Width;           // of the item field
  int Count;
  void (*BuildItems)(Str* Items);
  const MenuAction* Actions;
  uint8_t LeftMenu, RightMenu;  // the neighbours' numbers
};
void RunOptionMenu(const OptionMenuShape& Shape, uint8_t& NextMenu);
