// SPDX-License-Identifier: GPL-2.0-or-later
// The members of the typed-value field: their places, their checks, and
// what a typed line does to the setting.
#include "menu/core/state.h"
#include "menu/options/options.h"

// Decides what a typed line does to a setting. ApplyFieldLine goes through the cases in a fixed
// order: an empty line changes nothing, a clearing line removes the switch, and only then does the
// member's own check refuse or accept. An accepted line is stored as typed behind its switch, or
// in capitals as the player command.
static bool AllDigits(const Str& Line) {
  if (Line.empty()) return false;
  for (int I = 0; I < Line.size(); ++I)
    if (Line[I] < '0' || Line[I] > '9') return false;
  return true;
}

// Compared as five digits with zeros in front; six or more never fit.
bool PlaybackRateAccepted(const Str& Line) {
  if (!AllDigits(Line) || Line.size() > 5) return false;
  // The padding makes text order equal number order: "8000" would sort after "60000", but "08000"
  // lies between the limits.
  Str Padded = Str("00000").substr(0, 5 - Line.size()) + Line;
  return Padded.view() >= "04000" && Padded.view() <= "60000";
}

// Signs and hexadecimal pass too: "$3E7" is 999.
bool VolumeAccepted(const Str& Line) {
  int V;
  return ParseInteger(Line, V) && V >= 0 && V <= 999;
}

// The message names MemLimit, but no upper bound is tested.
bool BufferSizeAccepted(const Str& Line) {
  return AllDigits(Line);
}

bool PanningAccepted(const Str& Line) {
  int V;
  return ParseInteger(Line, V) && V >= 0 && V <= 100;
}

bool PlayerCommandAccepted(const Str& Line) {
  return UpperCaseText(Line).find("DMP") >= 0;
}

// Each message box must stay 27 columns by 3 rows: with its shadow that is 29 * 4 = 116 cells, the
// size of the buffer in ShowRefusal.
const ValueFieldMember PlaybackRateField = {
    'S', 2, 26, 37, ClearsOnBlankOrZero, PlaybackRateAccepted, "Valid range is 4000-60000",
    23,  7, 49, 9};
const ValueFieldMember VolumeField = {
    'A', 8, 26, 37, ClearsOnBlankOrZero, VolumeAccepted, "  Valid range is 0-999", 26, 10, 52, 12};
const ValueFieldMember BufferSizeField = {
    'T', 4,  35, 46, ClearsOnBlankOrZero, BufferSizeAccepted, "Valid range is 0-MemLimit",
    26,  10, 52, 12};
const ValueFieldMember PanningField = {
    'N', 5, 35, 46, ClearsOnBlank, PanningAccepted, "  Valid range is 0-100", 26, 10, 52, 12};
const ValueFieldMember CommandLineField = {
    0, 13, 26, 58, ClearsNever, PlayerCommandAccepted, "Include path AND DMP.EXE", 26, 10, 52, 12};

// Only these exact texts clear: "00" in the volume field goes on to the check and is stored.
static bool ClearsSwitch(const ValueFieldMember& Member, const Str& Line) {
  switch (Member.Clears) {
    case ClearsOnBlankOrZero:
      return Line == " " || Line == "0";
    case ClearsOnBlank:
      return Line == " ";
    case ClearsNever:
      return false;
  }
  return false;
}

FieldOutcome ApplyFieldLine(const ValueFieldMember& Member, const Str& Line) {
  if (Line.empty()) return FieldUnchanged;
  // This comes before the check, which would refuse a blank, and "0" as a playback rate.
  if (ClearsSwitch(Member, Line)) {
    RemoveSwitch(Member.Letter);
    return FieldCleared;
  }
  if (!Member.Accepts(Line)) return FieldRefused;
  if (Member.Letter == 0) {
    PlayerCommand = UpperCaseText(Line);
  } else {
    // SwitchValue reads the first match, so an old switch left in front would hide the new one.
    RemoveSwitch(Member.Letter);
    AppendSwitch(Str(" -") + Member.Letter + Line);
  }
  return FieldStored;
}

Str FieldShownValue(const ValueFieldMember& Member) {
  if (Member.Letter == 0) return PlayerCommand;
  return SwitchValue(Member.Letter);
}
