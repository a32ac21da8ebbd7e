// SPDX-License-Identifier: GPL-2.0-or-later
// The five operations on PlayerOptions. Positions in the comments are
// counted from 1 as in the line's description; the code indexes from 0.
// No operation looks at a character beyond the line's length.
#include "menu/core/state.h"
#include "menu/options/options.h"

// The 0-based index of the first dash that has Letter behind it, from
// index From on; -1 when there is none. The G of a GT is passed over when
// SkipGT is set.
static int FindSwitch(char Letter, int From, bool SkipGT) {
  int Len = PlayerOptions.size();
  for (int P = From; P + 1 < Len; ++P) {
    if (PlayerOptions[P] != '-' || PlayerOptions[P + 1] != Letter) continue;
    if (SkipGT && Letter == 'G' && P + 2 < Len && PlayerOptions[P + 2] == 'T') continue;
    return P;
  }
  return -1;
}

// Deletes the switch whose dash is at 0-based P; its name is NameLen long.
// It ends at the first blank behind the name, which goes with it; a switch
// that runs to the end of the line takes the character in front of its dash.
static void DeleteSwitchAt(int P, int NameLen) {
  int Len = PlayerOptions.size();
  int Blank = -1;
  for (int I = P + 1 + NameLen; I < Len; ++I) {
    if (PlayerOptions[I] == ' ') {
      Blank = I;
      break;
    }
  }
  if (Blank >= 0)
    PlayerOptions.erase(P, Blank - P + 1);
  else
    PlayerOptions.truncate(P > 0 ? P - 1 : 0);
}

Str SwitchValue(char letter) {
  Str Value;
  int Len = PlayerOptions.size();
  if (Len < 2) return Value;
  int P = FindSwitch(letter, 0, false);
  if (P < 0 || P + 2 >= Len) return Value;
  // The character behind the letter is always taken, even a blank.
  Value += PlayerOptions[P + 2];
  for (int I = P + 3; I < Len && PlayerOptions[I] != ' '; ++I) Value += PlayerOptions[I];
  return Value;
}

Str SwitchState(const Str& name, bool absentMeansOn) {
  int Len = PlayerOptions.size();
  bool Present = false;
  if (name.size() == 2) {
    for (int P = 0; P + 2 < Len && !Present; ++P)
      Present = PlayerOptions[P] == '-' && PlayerOptions[P + 1] == name[0] &&
                PlayerOptions[P + 2] == name[1];
  } else if (name.size() == 1) {
    for (int P = 0; P + 1 < Len && !Present; ++P)
      Present = PlayerOptions[P] == '-' && PlayerOptions[P + 1] == name[0] &&
                (P + 2 >= Len || PlayerOptions[P + 2] == ' ');
  }
  if (Present == absentMeansOn) return Str("OFF");
  return Str("ON");
}

void RemoveSwitch(char letter) {
  if (PlayerOptions.size() < 2) return;
  int P = FindSwitch(letter, 0, true);
  if (P >= 0) DeleteSwitchAt(P, 1);
}

void RemoveTwoLetterSwitch(const Str& name) {
  if (name.size() != 2) return;
  int P = 0;
  while (P + 2 < PlayerOptions.size()) {
    if (PlayerOptions[P] == '-' && PlayerOptions[P + 1] == name[0] &&
        PlayerOptions[P + 2] == name[1])
      DeleteSwitchAt(P, 2);  // the scan goes on at the same place
    else
      ++P;
  }
}

void AppendSwitch(const Str& text) {
  PlayerOptions += text;
}
