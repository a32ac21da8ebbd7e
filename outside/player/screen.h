// SPDX-License-Identifier: GPL-2.0-or-later
// The player's 80 x 25 screen, drawn into a text page: the header, the view
// shown, the list, the messages and the key line.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "decoder.h"
#include "keys.h"
#include "view.h"

namespace dmp {

// A line for the message area. Where it names a file, the span of the
// name is known, so that a long one is cut and the reason after it kept.
struct Message {
  std::string text;
  size_t name_at = 0, name_length = 0;
};
// `text` cut to `width`: the name loses its start ("...") first.
std::string FitMessage(const Message& message, size_t width);

struct ScreenModel {
  std::string file;       // the DOS path, with the member of an archive
  std::string host_name;  // the host file's own name where it differs
  const ModuleInfo* info = nullptr;  // null: nothing is heard
  Position position;
  double played_seconds = 0;
  int volume = 100;
  bool paused = false;
  bool looping = false;
  int tempo = 100, pitch = 0;  // percent, semitones
  double cpu_percent = 0;
  int entry = 0, entries = 0;  // "entry n of m", n from 1
  const std::vector<std::string>* list = nullptr;  // the list's rows
  int current = 0;                                 // index into list
  const std::deque<Message>* messages = nullptr;  // the last ones, oldest first
  std::string message;                                // or just one
  View* view = nullptr;              // null: the levels
  bool help = false;                 // the keys instead of the rest
  const Decoder* decoder = nullptr;  // for the views that read the module
  uint32_t muted = 0;                // a bit per channel 0 to 31
  int selected_channel = 0;
  bool whole = false;                // the view fills the screen below the header
  const SoundTap* tap = nullptr;     // for the spectrum
  uint64_t heard_frame = 0;
  int rate = 0;
};

void DrawScreen(uint16_t* cells, const ScreenModel& model);
// The key line at the foot of the screen, from the key table.
std::string KeyLine();

}  // namespace dmp
