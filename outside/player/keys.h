// The player's keys: what each BIOS key asks for.
#pragma once

#include <cstdint>

namespace dmp {

enum class Command {
  kNone, kNext, kPrevious, kPause, kVolumeUp, kVolumeDown, kQuit,
  kNextSubsong, kPreviousSubsong, kNextOrder, kPreviousOrder, kMute, kUnmuteAll, kLoop,
  kViewPattern, kViewInstruments, kViewMessage, kViewLevels, kViewChannels, kViewSpectrum,
  kWholeScreen, kChannelUp, kChannelDown,
};
Command KeyCommand(uint16_t bios_key);
// The channel (from 0) a mute key names: 1 to 9 and 0 for the tenth.
int MuteChannel(uint16_t bios_key);
// Left or Right arrow: -1 or 1, else 0.
int ArrowKey(uint16_t bios_key);
// Up or Down arrow: -1 or 1, else 0.
int UpDownKey(uint16_t bios_key);

}  // namespace dmp
