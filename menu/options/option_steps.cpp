// SPDX-License-Identifier: GPL-2.0-or-later
// The cycled and the on/off items of both option menus. Every step reads
// the switch, removes it and, unless it goes back to absent, appends its
// new form, so the changed switch always ends the line.
#include "menu/core/state.h"
#include "menu/options/options.h"
#include "menu/screen/screen.h"

static void AppendNumber(char Letter, int Value) {
  AppendSwitch(Str(" -") + Letter + NumStr(Value));
}

void CycleIrq() {
  int V;
  bool Parsed = ParseInteger(SwitchValue('I'), V);
  RemoveSwitch('I');
  if (Parsed && V == 7) return;
  if (!Parsed)
    V = 2;
  else if (V == 2)
    V = 3;
  else if (V == 3)
    V = 5;
  else if (V == 5)
    V = 7;
  AppendNumber('I', V);
}

void CycleBasePort() {
  int V;
  bool Parsed = ParseInteger(SwitchValue('P'), V);
  RemoveSwitch('P');
  if (Parsed && V == 270) return;
  V = Parsed ? V + 10 : 210;
  AppendNumber('P', V);
}

void CycleDmaChannel() {
  int V;
  bool Parsed = ParseInteger(SwitchValue('D'), V);
  RemoveSwitch('D');
  if (Parsed && V == 3) return;
  V = Parsed ? V + 1 : 0;
  AppendNumber('D', V);
}

// A failed parse counts as 0 here, so it starts the run at 1.
void CycleSoundDevice() {
  int V;
  ParseInteger(SwitchValue('C'), V);
  RemoveSwitch('C');
  if (V == 12) return;
  AppendNumber('C', V + 1);
}

void CycleDigitalEffect() {
  int V;
  ParseInteger(SwitchValue('F'), V);
  RemoveSwitch('F');
  if (V == 10) return;
  AppendNumber('F', V + 1);
}

void CycleScreenRows() {
  Str T = SwitchValue('Z');
  RemoveSwitch('Z');
  if (T == "25")
    AppendSwitch(" -Z50");
  else if (T.empty())
    AppendSwitch(" -Z25");
}

void ToggleSwitch(char Letter, bool AbsentMeansOn) {
  Str PresentState = AbsentMeansOn ? "OFF" : "ON";
  if (SwitchState(Str(Letter), AbsentMeansOn) == PresentState)
    RemoveSwitch(Letter);
  else
    AppendSwitch(Str(" -") + Letter);
}

// Only the two-letter removal touches GT, so the G item never disturbs it.
void ToggleGusTimer() {
  if (SwitchState("GT", true) == "OFF")
    RemoveTwoLetterSwitch("GT");
  else
    AppendSwitch(" -GT");
}

void ToggleWindowStyle() {
  ExplodingWindows = ExplodingWindows == 1 ? 0 : 1;
}
