// The player's 80 x 25 screen, drawn into a text page, and its keys.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "decoder.h"

namespace dmp {

enum class View { kLevels, kPattern, kInstruments, kMessage };

struct ScreenModel {
  std::string file;       // the DOS path, with the member of an archive
  std::string host_name;  // the host file's own name where it differs
  ModuleInfo info;
  Position position;
  double played_seconds = 0;
  int volume = 100;
  bool paused = false;
  bool looping = false;
  double cpu_percent = 0;
  int entry = 0, entries = 0;  // "entry n of m", n from 1
  const std::vector<std::string>* list = nullptr;  // the list's rows
  int current = 0;                                 // index into list
  const std::deque<std::string>* messages = nullptr;  // the last ones, oldest first
  std::string message;                                // or just one
  View view = View::kLevels;
  const Decoder* decoder = nullptr;  // for the pattern view
  int first_channel = 0;             // the pattern view's leftmost
  uint32_t muted = 0;                // a bit per channel 0 to 31
};

// Channels the pattern view shows side by side.
constexpr int kPatternChannels = 4;

void DrawScreen(uint16_t* cells, const ScreenModel& model);

enum class Command {
  kNone, kNext, kPrevious, kPause, kVolumeUp, kVolumeDown, kQuit,
  kNextSubsong, kPreviousSubsong, kNextOrder, kPreviousOrder, kMute, kUnmuteAll, kLoop,
  kViewPattern, kViewInstruments, kViewMessage, kViewLevels,
};
Command KeyCommand(uint16_t bios_key);
// The channel (from 0) a mute key names: 1 to 9 and 0 for the tenth.
int MuteChannel(uint16_t bios_key);
// Left or Right arrow: -1 or 1, else 0.
int ArrowKey(uint16_t bios_key);

}  // namespace dmp
