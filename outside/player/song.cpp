// SPDX-License-Identifier: GPL-2.0-or-later
#include "song.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>

namespace dmp {
namespace {

// libopenmpt's own numbers for "set volume" in the volume column and in the
// effect column; a test holds them to the library in use.
constexpr int kVolumeColumnVolume = 1;
constexpr int kEffectSetVolume = 13;
// Zero, an empty cell, lies outside this range too, so callers test for it before they compare.
constexpr int kNoteFirst = 1, kNoteLast = 250;  // above: off, cut, fade

// Takes over a string the library allocated: it is copied, then given back, so the pointer must
// not be used after the call. Null becomes an empty string.
std::string Owned(const char* v) {
  std::string s = v ? v : "";
  openmpt_free_string(v);
  return s;
}

CellPart Kind(int type) {
  switch (type) {
    case OPENMPT_MODULE_EXT_INTERFACE_PATTERN_VIS_EFFECT_TYPE_PITCH: return CellPart::kPitch;
    case OPENMPT_MODULE_EXT_INTERFACE_PATTERN_VIS_EFFECT_TYPE_VOLUME: return CellPart::kVolume;
    case OPENMPT_MODULE_EXT_INTERFACE_PATTERN_VIS_EFFECT_TYPE_PANNING: return CellPart::kPanning;
    // Speed, tempo, jumps and breaks: what acts on the whole song.
    case OPENMPT_MODULE_EXT_INTERFACE_PATTERN_VIS_EFFECT_TYPE_GLOBAL: return CellPart::kTiming;
    default: return CellPart::kOther;
  }
}

}  // namespace

// Nothing here frees `ext`, so it stays the caller's and must outlive the Song. With a null one
// mod_ is null too, and the methods test that before they call the library.
Song::Song(openmpt_module_ext* ext)
    : ext_(ext), mod_(ext ? openmpt_module_ext_get_module(ext) : nullptr) {
  if (!ext_) return;
  // A zero answer means the library lacks the interface; its function pointers may then not be
  // called, which is what the two flags guard.
  have_vis_ = openmpt_module_ext_get_interface(ext_, LIBOPENMPT_EXT_C_INTERFACE_PATTERN_VIS, &vis_,
                                               sizeof vis_) != 0;
  have_interactive2_ =
      openmpt_module_ext_get_interface(ext_, LIBOPENMPT_EXT_C_INTERFACE_INTERACTIVE2,
                                       &interactive2_, sizeof interactive2_) != 0;
}

int Song::Rows(int pattern) const {
  return mod_ ? openmpt_module_get_pattern_num_rows(mod_, pattern) : 0;
}

bool Song::has_instruments() const {
  return mod_ && openmpt_module_get_num_instruments(mod_) > 0;
}

// The raw number of a command tells whether that part of the cell is filled; only then is the
// library's text for it fetched. Parts not filled keep PatternCell's defaults.
PatternCell Song::Cell(int pattern, int row, int channel) const {
  PatternCell c;
  if (!mod_) return c;
  auto raw = [&](int command) {
    return openmpt_module_get_pattern_row_channel_command(mod_, pattern, row, channel, command);
  };
  auto text = [&](int command) {
    return Owned(
        openmpt_module_format_pattern_row_channel_command(mod_, pattern, row, channel, command));
  };
  int note = raw(OPENMPT_MODULE_COMMAND_NOTE);
  if (note != 0) {
    c.note = text(OPENMPT_MODULE_COMMAND_NOTE);
    c.note_stop = note < kNoteFirst || note > kNoteLast;
  }
  if (raw(OPENMPT_MODULE_COMMAND_INSTRUMENT) != 0)
    c.instrument = text(OPENMPT_MODULE_COMMAND_INSTRUMENT);
  // The command decides, not its value, so a volume set to 0 still shows.
  if (raw(OPENMPT_MODULE_COMMAND_VOLUMEEFFECT) != 0) {
    c.volume = text(OPENMPT_MODULE_COMMAND_VOLUMEEFFECT) + text(OPENMPT_MODULE_COMMAND_VOLUME);
    if (have_vis_)
      c.volume_kind =
          Kind(vis_.get_pattern_row_channel_volume_effect_type(ext_, pattern, row, channel));
  }
  if (raw(OPENMPT_MODULE_COMMAND_EFFECT) != 0) {
    c.effect = text(OPENMPT_MODULE_COMMAND_EFFECT) + text(OPENMPT_MODULE_COMMAND_PARAMETER);
    if (have_vis_)
      c.effect_kind = Kind(vis_.get_pattern_row_channel_effect_type(ext_, pattern, row, channel));
  }
  return c;
}

// Walks each channel upwards from `row`, so the first value met is the latest one set. With C-5,
// instrument 3 and volume 64 in row 4, and volume 32 in row 6, asking for row 8 gives C-5, 3 and
// 32.
std::vector<ChannelNow> Song::Channels(int pattern, int row, int channels) const {
  std::vector<ChannelNow> out(static_cast<size_t>(channels > 0 ? channels : 0));
  if (!mod_) return out;
  int rows = Rows(pattern);
  for (int ch = 0; ch < channels; ++ch) {
    ChannelNow& now = out[static_cast<size_t>(ch)];
    // Back through the pattern to the last note started: its instrument,
    // and the volume set with it or since.
    bool volume_known = false;
    // A row past the end starts at the last one; a pattern without rows starts at -1 and leaves
    // the defaults.
    for (int r = std::min(row, rows - 1); r >= 0; --r) {
      auto raw = [&](int command) {
        return openmpt_module_get_pattern_row_channel_command(mod_, pattern, r, ch, command);
      };
      // Read before the note, so that a volume in the note's own row counts. Where both columns
      // set one, the volume column wins.
      if (!volume_known) {
        if (raw(OPENMPT_MODULE_COMMAND_VOLUMEEFFECT) == kVolumeColumnVolume) {
          now.volume = raw(OPENMPT_MODULE_COMMAND_VOLUME);
          volume_known = true;
        } else if (raw(OPENMPT_MODULE_COMMAND_EFFECT) == kEffectSetVolume) {
          now.volume = raw(OPENMPT_MODULE_COMMAND_PARAMETER);
          volume_known = true;
        }
      }
      // A note without an instrument number takes the nearest one above it.
      if (now.instrument == 0) now.instrument = raw(OPENMPT_MODULE_COMMAND_INSTRUMENT);
      int note = raw(OPENMPT_MODULE_COMMAND_NOTE);
      if (note != 0 && now.note.empty()) {
        if (note < kNoteFirst || note > kNoteLast) break;  // stopped: nothing sounds from before
        now.note = Owned(openmpt_module_format_pattern_row_channel_command(
            mod_, pattern, r, ch, OPENMPT_MODULE_COMMAND_NOTE));
      }
      if (!now.note.empty() && now.instrument != 0) break;
    }
    // An effect parameter can exceed the scale: 80 becomes 64. The -1 for "not set" passes
    // unchanged.
    if (now.volume > 64) now.volume = 64;
  }
  Levels(out);
  return out;
}

// The index in the vector is the channel number, so the vector must begin at channel 0. Without
// the interactive2 interface panning keeps the value it had.
void Song::Levels(std::vector<ChannelNow>& channels) const {
  if (!mod_) return;
  for (size_t i = 0; i < channels.size(); ++i) {
    int ch = static_cast<int>(i);
    if (have_interactive2_) channels[i].panning = interactive2_.get_channel_panning(ext_, ch);
    channels[i].left = openmpt_module_get_current_channel_vu_left(mod_, ch);
    channels[i].right = openmpt_module_get_current_channel_vu_right(mod_, ch);
  }
}

std::string SongMessage(openmpt_module_ext* ext) {
  if (!ext) return "";
  return Owned(openmpt_module_get_metadata(openmpt_module_ext_get_module(ext), "message_raw"));
}

std::vector<std::string> MessageLines(const std::string& text, int width) {
  std::vector<std::string> lines;
  if (width <= 0) return lines;
  std::string line;
  auto end_line = [&] {
    lines.push_back(line);
    line.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      // CR LF is taken as one end, or it would add an empty line.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      end_line();
      continue;
    }
    // Tested before the character is added, so no line outgrows `width`. At width 5, "ab cde" is
    // full at "ab cd"; "ab" goes out, "cd" is kept and becomes "cde".
    if (static_cast<int>(line.size()) == width) {
      if (c == ' ') {  // a full line ends at the blank itself
        end_line();
        continue;
      }
      size_t blank = line.rfind(' ');
      // A blank in first place would only yield an empty line, so such a line is cut at the width,
      // like one without blanks.
      if (blank != std::string::npos && blank > 0) {
        std::string rest = line.substr(blank + 1);
        line.resize(blank);
        end_line();
        line = rest;
      } else {
        end_line();
      }
    }
    line += c;
  }
  // Text that closes with a line end gets no extra empty line, and empty text gives none.
  if (!line.empty()) end_line();
  return lines;
}

}  // namespace dmp
