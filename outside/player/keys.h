// SPDX-License-Identifier: GPL-2.0-or-later
// The player's keys, in one table: what each BIOS key asks for, and how the
// key line, the help screen and the manual name it.
#pragma once

#include <cstdint>
#include <vector>

namespace dmp {

enum class Command {
  kNone, kNext, kPrevious, kPause, kVolumeUp, kVolumeDown, kQuit,
  kNextSubsong, kPreviousSubsong, kNextOrder, kPreviousOrder, kMute, kUnmuteAll, kLoop,
  kMuteSelected, kSolo, kSeekBack, kSeekForward, kRowBack, kRowForward,
  kTempoDown, kTempoUp, kPitchDown, kPitchUp, kRestart,
  kViewPattern, kViewInstruments, kViewMessage, kViewLevels, kHelp,
  kViewChannels, kViewSpectrum, kWholeScreen, kChannelUp, kChannelDown,
};

struct KeyBinding {
  Command command;
  const char* chars;          // the characters that give it
  uint8_t scans[2];           // extended keys (no character) by scan code; 0: none
  const char* shown;          // the keys as the help and the manual name them
  const char* does;           // what it does, as they say it
  const char* brief;          // on the key line; null: only in the help
};

const std::vector<KeyBinding>& KeyTable();

Command KeyCommand(uint16_t bios_key);
// The channel (from 0) a mute key names: 1 to 9 and 0 for the tenth.
int MuteChannel(uint16_t bios_key);
// Left or Right arrow: -1 or 1, else 0.
int ArrowKey(uint16_t bios_key);
// Up or Down arrow: -1 or 1, else 0.
int UpDownKey(uint16_t bios_key);

}  // namespace dmp
