// The player's switches in PlayerOptions, the two option menus and the
// player command editor.
#pragma once

#include <cstdint>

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
