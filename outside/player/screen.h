// The player's 80 x 25 screen, drawn into a text page, and its keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decoder.h"

namespace dmp {

struct ScreenModel {
  std::string file;     // the DOS path, with the member of an archive
  ModuleInfo info;
  Position position;
  double played_seconds = 0;
  int volume = 100;
  bool paused = false;
  double cpu_percent = 0;
  const std::vector<std::string>* list = nullptr;
  int current = 0;      // index into list
  std::string message;  // the last one-line message
};

void DrawScreen(uint16_t* cells, const ScreenModel& model);

enum class Command { kNone, kNext, kPrevious, kPause, kVolumeUp, kVolumeDown, kQuit };
Command KeyCommand(uint16_t bios_key);

}  // namespace dmp
