// SPDX-License-Identifier: GPL-2.0-or-later
// The integer parse, the capitals of the player command and the names of
// the sound devices.
#include <gtest/gtest.h>

#include <string>

#include "menu/core/state.h"
#include "menu/options/options.h"

namespace {

// Checks the number parser, the capitals and the device names against tables of inputs. The first
// two work on their arguments alone, while the device name is read from the global PlayerOptions,
// which is set anew for each case. The device cases also show the parser's rules at work on a
// switch value: "$C" names device 12.
struct ParseCase {
  const char* text;
  bool ok;
  int value;
};

// Accepted are leading blanks, one sign, an optional $ and then digits to the very end, in that
// order. The range is signed: "$8000" is 32768 and refused, not wrapped to a negative number,
// while "-$8000" just fits. Leading zeros do not count as overflow.
TEST(ParseInteger, DecimalAndHexWithinSixteenBits) {
  const ParseCase cases[] = {
      {"0", true, 0},
      {"12", true, 12},
      {"   12", true, 12},
      {"+5", true, 5},
      {"-5", true, -5},
      {"  -5", true, -5},
      {"$3E7", true, 999},
      {"$3e7", true, 999},
      {"-$10", true, -16},
      {"+$ff", true, 255},
      {"32767", true, 32767},
      {"-32768", true, -32768},
      {"$7FFF", true, 32767},
      {"-$8000", true, -32768},
      {"0000000000000000000012", true, 12},
      {"32768", false, 0},
      {"-32769", false, 0},
      {"$8000", false, 0},
      {"65536", false, 0},
      {"99999999999999999999", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"$", false, 0},
      {"+", false, 0},
      {"-", false, 0},
      {"-$", false, 0},
      {"12a", false, 0},
      {"12 ", false, 0},
      {"1 2", false, 0},
      {"- 5", false, 0},
      {"+-5", false, 0},
      {"$-5", false, 0},
      {"$G", false, 0},
      {"5$", false, 0},
      {"\t5", false, 0},
      {"1.5", false, 0},
  };
  for (const auto& c : cases) {
    // No case expects 1234, so a parse that fails without setting the result to 0 is caught.
    int value = 1234;
    EXPECT_EQ(ParseInteger(c.text, value), c.ok) << "'" << c.text << "'";
    EXPECT_EQ(value, c.value) << "'" << c.text << "'";
  }
}

TEST(UpperCaseText, OnlyLettersAToZChange) {
  // The backtick and the brace are the direct neighbours of a and z in ASCII and catch a range
  // that is one too wide.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"c:\\players\\dmp.exe", "C:\\PLAYERS\\DMP.EXE"},
      {"`az{", "`AZ{"},
      {"\x84\x94\x81x", "\x84\x94\x81X"},  // code page 437 umlauts stay
      {"DMP 1.5", "DMP 1.5"},
  };
  for (const auto& [text, upper] : cases) {
    Str result = UpperCaseText(Str(text));
    EXPECT_EQ(std::string(result.view()), upper);
  }
}

// A missing, unreadable or out-of-range number gives an empty name, with 0 and 13 as the nearest
// values outside.
TEST(SoundDeviceName, NamesDevicesOneToTwelveOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {" -C", ""},
      {" -C0", ""},
      {" -C1", "Sound Blaster"},
      {" -C2", "SB Pro"},
      {" -C3", "PAS+"},
      {" -C4", "PAS 16"},
      {" -C5", "SB 16"},
      {" -C6", "DAC (Covox)"},
      {" -C7", "Aria cards"},
      {" -C8", "Windows Sound System"},
      {" -C9", "Gravis Ultrasound"},
      {" -C10", "PC Speaker"},
      {" -C11", "Stereo DAC (LPT1 & 2)"},
      {" -C12", "Stereo-on-1 DAC"},
      {" -C13", ""},
      {" -C-1", ""},
      {" -Cx", ""},
      {" -C$C", "Stereo-on-1 DAC"},
      {" -C 9", "Gravis Ultrasound"},  // the value " 9" parses past its blank
      {" -S4000 -C5 -M", "SB 16"},
  };
  for (const auto& [line, name] : cases) {
    PlayerOptions = line;
    EXPECT_EQ(SoundDeviceName(), name) << "'" << line << "'";
  }
}

}  // namespace
