// SPDX-License-Identifier: GPL-2.0-or-later
#include "keys.h"

#include <cstring>

namespace dmp {
namespace {

// BIOS scan codes of the keys that give no character.
constexpr uint8_t kF1 = 59, kF9 = 67, kF10 = 68, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77,
                  kDown = 80, kPgDn = 81, kCtrlLeft = 115, kCtrlRight = 116, kF11 = 133, kF12 = 134;

}  // namespace

// The table is built at the first call and lives to the end of the process, so the reference stays
// good. KeyCommand takes the first row that matches, so a key listed in two rows would give only
// the upper one. A row without characters needs "" and not null, because the string is searched.
const std::vector<KeyBinding>& KeyTable() {
  static const std::vector<KeyBinding> table = {
      {Command::kNext, "nN", {kRight, 0}, "n, Right", "next in the list", "n/p next/prev"},
      {Command::kPrevious, "pP", {kLeft, 0}, "p, Left", "previous in the list", nullptr},
      {Command::kNextSubsong, "]", {0, 0}, "]", "next subsong", nullptr},
      {Command::kPreviousSubsong, "[", {0, 0}, "[", "previous subsong", nullptr},
      {Command::kNextOrder, "", {kPgDn, 0}, "PgDn", "next order", nullptr},
      {Command::kPreviousOrder, "", {kPgUp, 0}, "PgUp", "previous order", nullptr},
      {Command::kSeekBack, "<", {kCtrlLeft, 0}, "<, Ctrl-Left", "back 5 seconds", nullptr},
      {Command::kSeekForward, ">", {kCtrlRight, 0}, ">, Ctrl-Right", "forward 5 seconds", nullptr},
      {Command::kRowBack, ",", {0, 0}, ",", "back one row", nullptr},
      {Command::kRowForward, ".", {0, 0}, ".", "forward one row", nullptr},
      {Command::kRestart, "rR", {0, 0}, "r", "subsong from its start", nullptr},
      {Command::kPause, " ", {0, 0}, "Space", "pause or go on", nullptr},
      {Command::kVolumeUp, "+=", {0, 0}, "+", "volume up", "+/- vol"},
      {Command::kVolumeDown, "-_", {0, 0}, "-", "volume down", nullptr},
      {Command::kChannelUp, "", {kUp, 0}, "Up", "select channel above", nullptr},
      {Command::kChannelDown, "", {kDown, 0}, "Down", "select channel below", nullptr},
      {Command::kMute, "1234567890", {0, 0}, "1-9, 0", "mute or unmute 1 to 10", "1-0 mute"},
      {Command::kMuteSelected, "xX", {0, 0}, "x", "mute selected channel", nullptr},
      {Command::kSolo, "sS", {0, 0}, "s", "solo selected channel", nullptr},
      {Command::kUnmuteAll, "*", {0, 0}, "*", "every channel back", nullptr},
      {Command::kTempoDown, "", {kF9, 0}, "F9", "tempo down", nullptr},
      {Command::kTempoUp, "", {kF10, 0}, "F10", "tempo up", nullptr},
      {Command::kPitchDown, "", {kF11, 0}, "F11", "pitch down", nullptr},
      {Command::kPitchUp, "", {kF12, 0}, "F12", "pitch up", nullptr},
      {Command::kLoop, "lL", {0, 0}, "l", "looping on or off", nullptr},
      {Command::kViewLevels, "vV", {0, 0}, "v", "view the channel levels", "v/c/t/i/m/a view"},
      {Command::kViewChannels, "cC", {0, 0}, "c", "view the channels", nullptr},
      {Command::kViewPattern, "tT", {0, 0}, "t", "view the pattern", nullptr},
      {Command::kViewInstruments, "iI", {0, 0}, "i", "view instruments/samples", nullptr},
      {Command::kViewMessage, "mM", {0, 0}, "m", "view the song message", nullptr},
      {Command::kViewSpectrum, "aA", {0, 0}, "a", "view the spectrum", nullptr},
      {Command::kWholeScreen, "zZ", {0, 0}, "z", "view on the whole screen", "z whole"},
      {Command::kHelp, "hH", {kF1, 0}, "h, F1", "this help", "h help"},
      {Command::kQuit, "\x1bqQ", {0, 0}, "q, Esc", "end the whole list", "Esc quit"},
  };
  return table;
}

// The low byte of a BIOS key is its character, the high byte its scan code. 0x4D00 has no
// character and scan code 77, which is kRight and gives kNext; 0x316E has the character 'n' and
// gives the same.
Command KeyCommand(uint16_t key) {
  uint8_t ch = key & 0xFF;
  uint8_t scan = key >> 8;
  // Tested before the table, where 0 would match no row and come back as kNone.
  if (key == 0) return Command::kQuit;  // Ctrl-Break
  // The arrows and paging keys apart from the keypad can come with 0xE0 in place of 0, so both
  // mean that the scan code decides.
  bool extended = ch == 0 || ch == 0xE0;
  for (const KeyBinding& b : KeyTable()) {
    // Unused scan slots hold 0, so without the test for 0 a key of 0x00E0 would match the first
    // row's empty slot. A character of 0 must not reach strchr either: it finds the end of any
    // string, and the first row would match.
    if (extended ? scan != 0 && (b.scans[0] == scan || b.scans[1] == scan)
                 : std::strchr(b.chars, ch) != nullptr)
      return b.command;
  }
  return Command::kNone;
}

// Tells apart the ten keys that share the one kMute row: '3' gives 2, '0' gives 9, and anything
// else gives -1.
int MuteChannel(uint16_t key) {
  uint8_t ch = key & 0xFF;
  if (ch >= '1' && ch <= '9') return ch - '1';
  if (ch == '0') return 9;
  return -1;
}

// The character is checked first because the keypad's 6 with Num Lock on has the right arrow's
// scan code, 77, but is a digit. Ctrl with an arrow has a scan code of its own and gives 0.
int ArrowKey(uint16_t key) {
  uint8_t ch = key & 0xFF, scan = key >> 8;
  if (ch != 0 && ch != 0xE0) return 0;
  return scan == kRight ? 1 : scan == kLeft ? -1 : 0;
}

// Down is the positive direction, as rows and channels count downwards. As in ArrowKey, a keypad
// digit that shares the scan code gives 0.
int UpDownKey(uint16_t key) {
  uint8_t ch = key & 0xFF, scan = key >> 8;
  if (ch != 0 && ch != 0xE0) return 0;
  return scan == kDown ? 1 : scan == kUp ? -1 : 0;
}

}  // namespace dmp
