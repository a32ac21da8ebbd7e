// SPDX-License-Identifier: GPL-2.0-or-later
// The cycled and on/off items of both menus, their item texts, and what a
// typed line does in each value field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/core/state.h"
#include "menu/options/options.h"
#include "menu/screen/screen.h"

namespace {

// Runs the step, toggle, item-text and field functions through tables of cases and compares exact
// text. These functions take no line as an argument but work on the globals PlayerOptions,
// PlayerCommand and ExplodingWindows, so a test sets the ones it depends on before it calls
// anything. A changed switch is taken out and its new form added at the end, which is why an
// expected line can hold the same switches in another order than the line it came from. State left
// in the globals passes from call to call within a case, and some tests rely on that.
std::string Line() {
  return std::string(PlayerOptions.view());
}

struct CycleCase {
  const char* name;
  void (*step)();
  char letter;
  std::vector<std::string> run;  // the values after each step, from absent back to absent
};

// Walks each item through its whole round. The empty string that ends a run stands for the switch
// being gone, so the round is closed and the next step would start it again.
TEST(Cycles, RunFromAbsentBackToAbsent) {
  const CycleCase cases[] = {
      {"IRQ", CycleIrq, 'I', {"2", "3", "5", "7", ""}},
      {"Base Port", CycleBasePort, 'P', {"210", "220", "230", "240", "250", "260", "270", ""}},
      {"DMA Channel", CycleDmaChannel, 'D', {"0", "1", "2", "3", ""}},
      {"Sound Device",
       CycleSoundDevice,
       'C',
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", ""}},
      {"Digital Effect#",
       CycleDigitalEffect,
       'F',
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", ""}},
      {"Screen rows", CycleScreenRows, 'Z', {"25", "50", ""}},
  };
  for (const auto& c : cases) {
    // Cleared once per item and not per step: each step has to read the value the step before it
    // wrote. For the IRQ the line goes from empty to " -I2", " -I3", " -I5", " -I7" and back to
    // empty.
    PlayerOptions = "";
    for (const auto& value : c.run) {
      c.step();
      // An absent value means that blank, dash and letter have gone as well; a bare " -I" left
      // behind would fail here.
      std::string expected = value.empty() ? "" : std::string(" -") + c.letter + value;
      EXPECT_EQ(Line(), expected) << c.name;
    }
  }
}

struct StepCase {
  void (*step)();
  const char* before;
  const char* after;
};

// Covers values the menu itself would not have produced. Only the exact last value ends a round,
// so 300 steps on to 310 and device 13 to 14. Text that is no number restarts most items at their
// first value, but the screen rows drop the switch for "ab" and for 43, and start at 25 only when
// the value is empty. Hex is read too: "$7" is 7, the last IRQ, so the switch goes.
TEST(Cycles, StepFromHandWrittenValues) {
  const StepCase cases[] = {
      {CycleIrq, " -I10 -M", " -M -I10"},  // an unknown number stays, moved to the end
      {CycleIrq, " -I3 -M", " -M -I5"},
      {CycleIrq, " -Ixyz", " -I2"},  // not a number counts as absent
      {CycleIrq, " -I$7 -M", " -M"},
      {CycleBasePort, " -P300", " -P310"},
      {CycleBasePort, " -Pab -Q", " -Q -P210"},
      {CycleDmaChannel, " -Dq", " -D0"},
      {CycleDmaChannel, " -D3 -Q", " -Q"},
      {CycleSoundDevice, " -C13", " -C14"},
      {CycleSoundDevice, " -Cq", " -C1"},
      {CycleDigitalEffect, " -F12", " -F13"},
      {CycleDigitalEffect, " -Fq", " -F1"},
      {CycleScreenRows, " -Z43", ""},
      {CycleScreenRows, " -Zab -M", " -M"},
      {CycleScreenRows, " -Z25 -M", " -M -Z50"},
      {CycleScreenRows, " -M -Z", " -M -Z25"},
  };
  for (const auto& c : cases) {
    PlayerOptions = c.before;
    c.step();
    EXPECT_EQ(Line(), c.after) << "from '" << c.before << "'";
  }
}

TEST(Cycles, AStepNearTheFullLineIsCut) {
  // 252 characters leave room for three more up to the limit of 255, so of " -P210" only " -P"
  // fits. The cut is silent and leaves a switch without its value.
  std::string full(252, 'x');
  PlayerOptions = full;
  CycleBasePort();
  EXPECT_EQ(Line(), full + " -P");
}

struct ToggleCase {
  char letter;
  bool absentMeansOn;
};

// For a switch with absentMeansOn set, adding it to the line turns the item OFF. The first toggle
// must therefore give the opposite of the absent state, and the second must restore both the state
// and the line.
TEST(Toggles, EachSwitchTwiceComesBack) {
  const ToggleCase cases[] = {{'Q', false}, {'L', true}, {'O', false}, {'M', false}, {'8', false},
                              {'E', true},  {'G', true}, {'B', true},  {'X', true}};
  for (const auto& c : cases) {
    const char* absent = c.absentMeansOn ? "ON" : "OFF";
    const char* present = c.absentMeansOn ? "OFF" : "ON";
    const std::string name(1, c.letter);
    // Another switch stands in front to show that the new one is added behind it, and that removal
    // takes the joining blank along without touching " -S4000".
    PlayerOptions = " -S4000";
    ToggleSwitch(c.letter, c.absentMeansOn);
    EXPECT_EQ(Line(), " -S4000 -" + name);
    EXPECT_EQ(SwitchState(Str(c.letter), c.absentMeansOn), present) << name;
    ToggleSwitch(c.letter, c.absentMeansOn);
    EXPECT_EQ(Line(), " -S4000");
    EXPECT_EQ(SwitchState(Str(c.letter), c.absentMeansOn), absent) << name;
  }
}

// Both names begin with G, so a search for "-G" alone would also hit "-GT". The one-letter switch
// counts only with a blank or the end of the line behind it, and these steps check that neither
// toggle removes or reports the other, in both orders.
TEST(Toggles, GusTimerAndDmaModeStayApart) {
  // GUS timer, then DMA mode, then DMA mode again.
  PlayerOptions = "";
  ToggleGusTimer();
  ToggleSwitch('G', true);
  EXPECT_EQ(Line(), " -GT -G");
  EXPECT_EQ(SwitchState("G", true), "OFF");
  EXPECT_EQ(SwitchState("GT", true), "OFF");
  // " -GT" comes first in the line here, so the removal has to pass over it and take the " -G" at
  // the end.
  ToggleSwitch('G', true);
  EXPECT_EQ(Line(), " -GT");
  EXPECT_EQ(SwitchState("G", true), "ON");
  EXPECT_EQ(SwitchState("GT", true), "OFF");
  ToggleGusTimer();
  EXPECT_EQ(Line(), "");

  // The other order: DMA mode first, then the timer on and off.
  ToggleSwitch('G', true);
  ToggleGusTimer();
  EXPECT_EQ(Line(), " -G -GT");
  // The mirror case: " -G" stands first and must survive the removal of " -GT".
  ToggleGusTimer();
  EXPECT_EQ(Line(), " -G");
  EXPECT_EQ(SwitchState("G", true), "OFF");

  // A hand-written GT with a tail goes whole.
  PlayerOptions = " -M -GTX";
  EXPECT_EQ(SwitchState("GT", true), "OFF");
  ToggleGusTimer();
  EXPECT_EQ(Line(), " -M");
}

// Only the value 1 switches to 0; 0 and the other values tried, 2 and 255, become 1. A plain
// logical not would turn 2 into 0 and fail.
TEST(Toggles, WindowStyle) {
  const std::pair<uint8_t, uint8_t> cases[] = {{1, 0}, {0, 1}, {2, 1}, {255, 1}};
  for (const auto& [before, after] : cases) {
    ExplodingWindows = before;
    ToggleWindowStyle();
    EXPECT_EQ(ExplodingWindows, after) << int(before);
  }
}

// Copies each text into a std::string, since the Str array the views look into ends with this
// function. The array must have room for OptionsItemCount entries, which the builder fills.
std::vector<std::string> OptionsItems() {
  Str items[OptionsItemCount];
  BuildOptionsItems(items);
  std::vector<std::string> texts;
  for (const auto& item : items) texts.emplace_back(item.view());
  return texts;
}

std::vector<std::string> AdvancedItems() {
  Str items[AdvancedItemCount];
  BuildAdvancedItems(items);
  std::vector<std::string> texts;
  for (const auto& item : items) texts.emplace_back(item.view());
  return texts;
}

// Padding is part of the expected text: with the caret counted, 17 characters stand before each
// opening bracket, so the values line up. Items with a value show empty brackets when their switch
// is absent, while on/off items show their absent state.
TEST(ItemTexts, EmptyLine) {
  PlayerOptions = "";
  PlayerCommand = "DMP.EXE";
  // 2 is neither of the values the toggle writes, and it still has to read as DRAWN; the next test
  // shows that 1 reads as BLOWN.
  ExplodingWindows = 2;
  EXPECT_EQ(OptionsItems(),
            (std::vector<std::string>{
                "^Playback rate   []", "^IRQ             []", "^Base Port       []",
                "^DMA Channel     []", "^Sound Device    []", "^Quality mode    [OFF]",
                "^Volume          []", "Digital ^Effect# []", "^Looping         [ON]",
                "^Random order    [OFF]", "Scree^n rows     []", "^Command line    [DMP.EXE]"}));
  EXPECT_EQ(AdvancedItems(),
            (std::vector<std::string>{"^Mono mode       [OFF]", "^8-bit mode      [OFF]",
                                      "^Buffer size     []", "^Panning         []",
                                      "E^xtended tempos [ON]", "^DMA mode (GUS)  [ON]",
                                      "GUS ^timer (GUS) [ON]", "Use ^EMS         [ON]",
                                      "^Screen output   [ON]", "^Windows will be [DRAWN]"}));
}

// The reverse of the empty line: each on/off item shows the opposite state. Values appear as they
// stand in the line, "$3E7" included, except the sound device, where 9 is shown by its name. The
// window style comes from its own variable and not from a switch.
TEST(ItemTexts, EverySwitchSet) {
  PlayerOptions =
      " -S44100 -I7 -P220 -D1 -C9 -Q -A$3E7 -F3 -L -O -Z50 -M -8 -T4096 -N0 -E -G -GT -B -X";
  PlayerCommand = "C:\\PLAYERS\\DMP.EXE";
  ExplodingWindows = 1;
  EXPECT_EQ(OptionsItems(),
            (std::vector<std::string>{
                "^Playback rate   [44100]", "^IRQ             [7]", "^Base Port       [220]",
                "^DMA Channel     [1]", "^Sound Device    [Gravis Ultrasound]",
                "^Quality mode    [ON]", "^Volume          [$3E7]", "Digital ^Effect# [3]",
                "^Looping         [OFF]", "^Random order    [ON]", "Scree^n rows     [50]",
                "^Command line    [C:\\PLAYERS\\DMP.EXE]"}));
  EXPECT_EQ(AdvancedItems(),
            (std::vector<std::string>{"^Mono mode       [ON]", "^8-bit mode      [ON]",
                                      "^Buffer size     [4096]", "^Panning         [0]",
                                      "E^xtended tempos [OFF]", "^DMA mode (GUS)  [OFF]",
                                      "GUS ^timer (GUS) [OFF]", "Use ^EMS         [OFF]",
                                      "^Screen output   [OFF]", "^Windows will be [BLOWN]"}));
}

struct FieldCase {
  const ValueFieldMember* member;
  const char* before;
  const char* typed;
  FieldOutcome outcome;
  const char* after;
};

// An empty line changes nothing, while a single blank or "0" clears the switch. Panning differs,
// because 0 is a real position there: "0" is stored as " -N0" and only the blank clears. Two
// blanks are not a clearing line and are refused for the rate.
TEST(ValueFields, TypedLinesAcceptedClearedOrRefused) {
  const ValueFieldMember* rate = &PlaybackRateField;
  const ValueFieldMember* volume = &VolumeField;
  const ValueFieldMember* buffer = &BufferSizeField;
  const ValueFieldMember* panning = &PanningField;
  // Accepted text is stored as typed, so "04000" keeps its zero and "00" is not taken for the
  // clearing "0". The rate runs from 4000 to 60000 in at most five characters, which refuses
  // "004000" although its value fits, and it takes no hex, unlike the volume. The buffer size has
  // no sixteen-bit limit: twenty digits are stored.
  const FieldCase cases[] = {
      {rate, " -M", "4000", FieldStored, " -M -S4000"},
      {rate, " -M", "60000", FieldStored, " -M -S60000"},
      {rate, " -M", "04000", FieldStored, " -M -S04000"},
      {rate, " -S8000 -M", "22050", FieldStored, " -M -S22050"},
      {rate, " -M", "3999", FieldRefused, " -M"},
      {rate, " -M", "60001", FieldRefused, " -M"},
      {rate, " -M", "00000", FieldRefused, " -M"},
      {rate, " -M", "4 000", FieldRefused, " -M"},
      {rate, " -M", "100000", FieldRefused, " -M"},
      {rate, " -M", "004000", FieldRefused, " -M"},
      {rate, " -M", "+4000", FieldRefused, " -M"},
      {rate, " -M", "$FA0", FieldRefused, " -M"},
      {rate, " -S4000 -M", " ", FieldCleared, " -M"},
      {rate, " -S4000 -M", "0", FieldCleared, " -M"},
      {rate, " -S4000 -M", "", FieldUnchanged, " -S4000 -M"},
      {rate, " -S4000 -M", "  ", FieldRefused, " -S4000 -M"},
      {volume, "", "999", FieldStored, " -A999"},
      {volume, "", "$3E7", FieldStored, " -A$3E7"},
      {volume, "", "00", FieldStored, " -A00"},
      {volume, "", "1000", FieldRefused, ""},
      {volume, "", "-1", FieldRefused, ""},
      {volume, "", "65536", FieldRefused, ""},
      {volume, " -A50 -Q", " ", FieldCleared, " -Q"},
      {volume, " -A50 -Q", "0", FieldCleared, " -Q"},
      {volume, " -A50 -Q", "", FieldUnchanged, " -A50 -Q"},
      {buffer, " -T100", "0", FieldCleared, ""},
      {buffer, " -T100", " ", FieldCleared, ""},
      {buffer, "", "00", FieldStored, " -T00"},
      {buffer, "", "12a", FieldRefused, ""},
      {buffer, "", "-1", FieldRefused, ""},
      {buffer, "", "12345678901234567890", FieldStored, " -T12345678901234567890"},
      {panning, "", "0", FieldStored, " -N0"},
      {panning, "", "100", FieldStored, " -N100"},
      {panning, "", "101", FieldRefused, ""},
      {panning, "", "-1", FieldRefused, ""},
      {panning, "", "65536", FieldRefused, ""},
      {panning, " -N50", " ", FieldCleared, ""},
      {panning, " -N50", "", FieldUnchanged, " -N50"},
  };
  for (const auto& c : cases) {
    PlayerOptions = c.before;
    EXPECT_EQ(ApplyFieldLine(*c.member, c.typed), c.outcome)
        << c.member->Message << ": '" << c.typed << "'";
    // Checked for refused lines too, since a refusal must leave the old switch where it was and
    // not remove it before the new value is judged.
    EXPECT_EQ(Line(), c.after) << c.member->Message << ": '" << c.typed << "'";
  }
}

// The text DMP may stand anywhere in the path, in either case, so a directory such as DMPLAYER is
// enough. A blank or "0" is refused here and does not clear the command.
TEST(ValueFields, PlayerCommandIsStoredInCapitalsWhenItNamesDmp) {
  const struct {
    const char* typed;
    FieldOutcome outcome;
    const char* command;
  } cases[] = {
      {"c:\\players\\dmp.exe", FieldStored, "C:\\PLAYERS\\DMP.EXE"},
      {"dmp", FieldStored, "DMP"},
      {"C:\\DMPLAYER\\X.EXE", FieldStored, "C:\\DMPLAYER\\X.EXE"},
      {"C:\\TOOLS\\PLAY.EXE", FieldRefused, "OLD\\DMP.EXE"},
      {" ", FieldRefused, "OLD\\DMP.EXE"},
      {"0", FieldRefused, "OLD\\DMP.EXE"},
      {"", FieldUnchanged, "OLD\\DMP.EXE"},
  };
  for (const auto& c : cases) {
    PlayerOptions = " -M";
    // Set again for each case, so that a refused or empty line can be told from a stored one by
    // the old command still being there.
    PlayerCommand = "OLD\\DMP.EXE";
    EXPECT_EQ(ApplyFieldLine(CommandLineField, c.typed), c.outcome) << c.typed;
    EXPECT_EQ(PlayerCommand, c.command) << c.typed;
    EXPECT_EQ(Line(), " -M") << "the command field touched the switches";
  }
}

}  // namespace
