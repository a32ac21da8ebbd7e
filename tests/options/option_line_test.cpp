// SPDX-License-Identifier: GPL-2.0-or-later
// The five operations on the player's option line, over lines of the
// normal form and over lines written by hand.
#include <gtest/gtest.h>

#include <string>

#include "menu/core/state.h"
#include "menu/options/options.h"

namespace {

std::string Line() {
  return std::string(PlayerOptions.view());
}

struct ValueCase {
  const char* line;
  char letter;
  const char* value;
};

TEST(SwitchValue, TakesTheTextBehindTheFirstDashAndLetter) {
  const ValueCase cases[] = {
      {"", 'S', ""},
      {"-", 'S', ""},
      {"S", 'S', ""},
      {" -S60000 -I7", 'S', "60000"},
      {" -S60000 -I7", 'I', "7"},
      {" -S60000 -I7", 'P', ""},
      {" -S", 'S', ""},                   // the letter ends the line
      {" -M -S60000", 'M', " -S60000"},   // the character behind the letter is always taken
      {" -S  5", 'S', " "},               // ... and the value still ends at the next blank
      {" -S60000 -S4000", 'S', "60000"},  // the first one counts
      {" -s60000", 'S', ""},              // case matters
      {"-S60000", 'S', "60000"},          // no blank in front
      {"x-S5", 'S', "5"},                 // a dash anywhere counts
      {" -Sabc def", 'S', "abc"},
      {" -GT -G", 'G', "T"},
  };
  for (const auto& c : cases) {
    PlayerOptions = c.line;
    EXPECT_EQ(SwitchValue(c.letter), c.value) << "'" << c.line << "' letter " << c.letter;
    EXPECT_EQ(Line(), c.line) << "reading changed the line";
  }
}

struct StateCase {
  const char* line;
  const char* name;
  bool absentMeansOn;
  const char* state;
};

TEST(SwitchState, PresenceGivesTheOppositeOfTheAbsentState) {
  const StateCase cases[] = {
      {"", "M", false, "OFF"},       {"", "L", true, "ON"},
      {"", "GT", true, "ON"},        {"-", "M", false, "OFF"},
      {" -M", "M", false, "ON"},     {" -M", "M", true, "OFF"},
      {"-M", "M", false, "ON"},      {" -M -S1", "M", false, "ON"},
      {" -MX", "M", false, "OFF"},  // a one-letter name needs a blank or the end behind it
      {" -m", "M", false, "OFF"},    {"a-M b", "M", false, "ON"},
      {" -GT", "G", true, "ON"},     {" -GT", "GT", true, "OFF"},
      {" -G", "G", true, "OFF"},     {" -G", "GT", true, "ON"},
      {" -GTX", "GT", true, "OFF"},  // what follows a two-letter name does not matter
      {" -GT -G", "G", true, "OFF"}, {" -S60000 -8", "8", false, "ON"},
  };
  for (const auto& c : cases) {
    PlayerOptions = c.line;
    EXPECT_EQ(SwitchState(c.name, c.absentMeansOn), c.state)
        << "'" << c.line << "' name " << c.name << " absentMeansOn " << c.absentMeansOn;
    EXPECT_EQ(Line(), c.line);
  }
}

struct RemoveCase {
  const char* line;
  char letter;
  const char* after;
};

TEST(RemoveSwitch, DeletesTheFirstOccurrenceWithOneBlank) {
  const RemoveCase cases[] = {
      {"", 'M', ""},
      {"-", 'M', "-"},
      {" -S60000 -I7 -M", 'S', " -I7 -M"},
      {" -S60000 -I7 -M", 'I', " -S60000 -M"},
      {" -S60000 -I7 -M", 'M', " -S60000 -I7"},
      {" -S60000 -I7 -M", 'Q', " -S60000 -I7 -M"},
      {" -S60000 -S4000", 'S', " -S4000"},
      {" -s60000", 'S', " -s60000"},
      {"-S60000", 'S', ""},
      {"-S60000 -I7", 'S', "-I7"},
      {"x-S5", 'S', ""},  // at the end the character in front goes too
      {"ab-S5", 'S', "a"},
      {" -M  -S1", 'M', "  -S1"},  // only the blank that ends the switch goes
      {" -M -S60000", 'M', " -S60000"},
      {" -GT -G", 'G', " -GT"},
      {" -G -GT", 'G', " -GT"},
      {" -GT", 'G', " -GT"},
      {" -GTX -G", 'G', " -GTX"},
      {" -G", 'G', ""},
  };
  for (const auto& c : cases) {
    PlayerOptions = c.line;
    RemoveSwitch(c.letter);
    EXPECT_EQ(Line(), c.after) << "'" << c.line << "' without " << c.letter;
  }
}

struct RemoveTwoCase {
  const char* line;
  const char* after;
};

TEST(RemoveTwoLetterSwitch, DeletesEveryOccurrence) {
  const RemoveTwoCase cases[] = {
      {"", ""},
      {" -GT", ""},
      {" -GT -GT", ""},
      {" -G -GT -M", " -G -M"},
      {" -GTX -G", " -G"},
      {" -GT -G -GT", " -G"},
      {" -G", " -G"},
      {" -gt", " -gt"},
      {"-GT5 -M", "-M"},
      {"x--GT GT", "x-GT"},  // the scan goes on where it was and does not look back
  };
  for (const auto& c : cases) {
    PlayerOptions = c.line;
    RemoveTwoLetterSwitch("GT");
    EXPECT_EQ(Line(), c.after) << "'" << c.line << "'";
  }
}

TEST(AppendSwitch, AddsAtTheEndAndCutsAt255) {
  struct Case {
    std::string line, text, after;
  } cases[] = {
      {"", " -M", " -M"},
      {" -S60000", " -I7", " -S60000 -I7"},
      {std::string(250, 'x'), " -S60000", std::string(250, 'x') + " -S60"},
      {std::string(254, 'x'), " -M", std::string(254, 'x') + " "},
      {std::string(255, 'x'), " -M", std::string(255, 'x')},
  };
  for (const auto& c : cases) {
    PlayerOptions = c.line;
    AppendSwitch(Str(c.text));
    EXPECT_EQ(Line(), c.after) << "append '" << c.text << "' to " << c.line.size() << " characters";
  }
}

TEST(OptionLine, EmptyLineHoldsNothing) {
  PlayerOptions = "";
  for (char letter : std::string("SIPDCQAFLOZM8TNEGBX")) {
    EXPECT_EQ(SwitchValue(letter), "") << letter;
    EXPECT_EQ(SwitchState(Str(letter), true), "ON") << letter;
    EXPECT_EQ(SwitchState(Str(letter), false), "OFF") << letter;
    RemoveSwitch(letter);
  }
  RemoveTwoLetterSwitch("GT");
  EXPECT_EQ(Line(), "");
}

}  // namespace
