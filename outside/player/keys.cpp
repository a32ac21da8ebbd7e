#include "keys.h"

namespace dmp {

Command KeyCommand(uint16_t key) {
  uint8_t ch = key & 0xFF;
  uint8_t scan = key >> 8;
  if (key == 0) return Command::kQuit;  // Ctrl-Break
  if (ch == 0 || ch == 0xE0) {
    switch (scan) {
      case 77: return Command::kNext;
      case 75: return Command::kPrevious;
      case 72: return Command::kChannelUp;
      case 80: return Command::kChannelDown;
      case 73: return Command::kPreviousOrder;  // PgUp
      case 81: return Command::kNextOrder;      // PgDn
      default: return Command::kNone;
    }
  }
  if (MuteChannel(key) >= 0) return Command::kMute;
  switch (ch) {
    case 27: case 'q': case 'Q': return Command::kQuit;
    case 'n': case 'N': return Command::kNext;
    case 'p': case 'P': return Command::kPrevious;
    case ' ': return Command::kPause;
    case '+': case '=': return Command::kVolumeUp;
    case '-': case '_': return Command::kVolumeDown;
    case ']': return Command::kNextSubsong;
    case '[': return Command::kPreviousSubsong;
    case '*': return Command::kUnmuteAll;
    case 'l': case 'L': return Command::kLoop;
    case 't': case 'T': return Command::kViewPattern;
    case 'i': case 'I': return Command::kViewInstruments;
    case 'm': case 'M': return Command::kViewMessage;
    case 'v': case 'V': return Command::kViewLevels;
    case 'c': case 'C': return Command::kViewChannels;
    case 'a': case 'A': return Command::kViewSpectrum;
    case 'z': case 'Z': return Command::kWholeScreen;
    default: return Command::kNone;
  }
}

int MuteChannel(uint16_t key) {
  uint8_t ch = key & 0xFF;
  if (ch >= '1' && ch <= '9') return ch - '1';
  if (ch == '0') return 9;
  return -1;
}

int ArrowKey(uint16_t key) {
  uint8_t ch = key & 0xFF, scan = key >> 8;
  if (ch != 0 && ch != 0xE0) return 0;
  return scan == 77 ? 1 : scan == 75 ? -1 : 0;
}

int UpDownKey(uint16_t key) {
  uint8_t ch = key & 0xFF, scan = key >> 8;
  if (ch != 0 && ch != 0xE0) return 0;
  return scan == 80 ? 1 : scan == 72 ? -1 : 0;
}

}  // namespace dmp
