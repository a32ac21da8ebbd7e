// SPDX-License-Identifier: GPL-2.0-or-later
// What the views read of the module playing, through libopenmpt's own
// interfaces: pattern cells with their effects' kinds, what each channel
// plays now, and the song message.
#pragma once

#include <libopenmpt/libopenmpt_ext.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pattern_cells.h"

namespace dmp {

// One channel as the channels view shows it: what the pattern last started
// on it and how it sounds now.
struct ChannelNow {
  std::string note;           // "C-5", empty when none has played in the pattern
  int instrument = 0;         // from 1; 0 when none
  int volume = -1;            // 0 to 64 where the pattern set it, else -1
  double panning = 0;         // -1 left to 1 right
  float left = 0, right = 0;  // the level of each side, 0 to 1 and more
};

class Song {
 public:
  explicit Song(openmpt_module_ext* ext);

  PatternCell Cell(int pattern, int row, int channel) const;
  int Rows(int pattern) const;
  // Every channel at row `row` of `pattern`.
  std::vector<ChannelNow> Channels(int pattern, int row, int channels) const;
  // Only how each sounds now (levels, panning), for channels read before.
  void Levels(std::vector<ChannelNow>& channels) const;
  bool has_instruments() const;

 private:
  openmpt_module_ext* ext_;
  openmpt_module* mod_;
  openmpt_module_ext_interface_pattern_vis vis_{};
  openmpt_module_ext_interface_interactive2 interactive2_{};
  bool have_vis_ = false, have_interactive2_ = false;
};

// What the channels play, read from the pattern again only when the row
// heard changes, and their levels at every frame.
class ChannelsNowCache {
 public:
  const std::vector<ChannelNow>& Get(const Song& song, uint64_t serial, int pattern, int row,
                                     int channels) {
    if (serial != serial_ || pattern != pattern_ || row != row_ ||
        static_cast<int>(now_.size()) != channels) {
      serial_ = serial, pattern_ = pattern, row_ = row;
      now_ = song.Channels(pattern, row, channels);
    } else {
      song.Levels(now_);
    }
    return now_;
  }

 private:
  uint64_t serial_ = 0;
  int pattern_ = -1, row_ = -1;
  std::vector<ChannelNow> now_;
};

// The song message the module itself holds, never libopenmpt's stand-in of
// sample names; empty when it has none.
std::string SongMessage(openmpt_module_ext* ext);
// A message in lines of at most `width` characters: its own line ends (CR
// LF, LF or CR), and long lines broken at the last blank that fits.
std::vector<std::string> MessageLines(const std::string& text, int width);

}  // namespace dmp
