// SPDX-License-Identifier: GPL-2.0-or-later
// The integer parse of the option menus, the capitals of the player
// command and the names of the sound devices.
#include "menu/options/options.h"

// Turns switch values and typed lines into numbers, puts text in capitals and finds the name of
// the chosen sound device. ParseInteger reads digit by digit, through HexDigit for base 16, and
// leaves the value at 0 when it fails. SoundDeviceName relies on that 0: a missing or unreadable C
// switch falls outside 1 to 12 and gives an empty text.
static int HexDigit(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

// Blanks, one sign, "$" and digits are taken in that order: "-$10" gives -16, while "$-10" fails,
// as does a blank behind the digits.
bool ParseInteger(const Str& text, int& value) {
  value = 0;
  int Len = text.size();
  int I = 0;
  while (I < Len && text[I] == ' ') ++I;
  bool Negative = false;
  if (I < Len && (text[I] == '+' || text[I] == '-')) {
    Negative = text[I] == '-';
    ++I;
  }
  int Base = 10;
  if (I < Len && text[I] == '$') {
    Base = 16;
    ++I;
  }
  if (I >= Len) return false;
  // The magnitude stops growing once it is past any value that can fit, so
  // that a long run of digits cannot overflow.
  long Magnitude = 0;
  for (; I < Len; ++I) {
    int D =
        Base == 16 ? HexDigit(text[I]) : (text[I] >= '0' && text[I] <= '9' ? text[I] - '0' : -1);
    if (D < 0) return false;
    // The largest value reached is 32768 * 16 + 15 = 524303; later digits no longer count but must
    // still be digits.
    if (Magnitude <= 32768) Magnitude = Magnitude * Base + D;
  }
  long Result = Negative ? -Magnitude : Magnitude;
  // The sign is applied first because the range is uneven: -32768 passes, 32768 does not.
  if (Result < -32768 || Result > 32767) return false;
  value = static_cast<int>(Result);
  return true;
}

Str UpperCaseText(const Str& text) {
  Str Result = text;
  for (int I = 0; I < Result.size(); ++I)
    if (Result[I] >= 'a' && Result[I] <= 'z') Result[I] = static_cast<char>(Result[I] - 'a' + 'A');
  return Result;
}

static constexpr const char* SoundDeviceNames[12] = {"Sound Blaster",
                                                     "SB Pro",
                                                     "PAS+",
                                                     "PAS 16",
                                                     "SB 16",
                                                     "DAC (Covox)",
                                                     "Aria cards",
                                                     "Windows Sound System",
                                                     "Gravis Ultrasound",
                                                     "PC Speaker",
                                                     "Stereo DAC (LPT1 & 2)",
                                                     "Stereo-on-1 DAC"};

Str SoundDeviceName() {
  int Number;
  ParseInteger(SwitchValue('C'), Number);
  if (Number < 1 || Number > 12) return Str();
  return Str(SoundDeviceNames[Number - 1]);
}
