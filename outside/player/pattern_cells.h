// SPDX-License-Identifier: GPL-2.0-or-later
// How the pattern view fits its channels into a row: the widest cell form
// in which every channel shows at once, and each cell's text in that form
// with what each of its characters is (note, instrument, an effect's kind).
#pragma once

#include <string>
#include <vector>

namespace dmp {

enum class CellPart { kEmpty, kNote, kInstrument, kPitch, kVolume, kPanning, kTiming, kOther };

// What libopenmpt says of one cell, formatted by it; an empty field has no text.
struct PatternCell {
  std::string note, instrument, volume, effect;  // e.g. "C-5", "01", "v64", "A0F"
  CellPart volume_kind = CellPart::kOther, effect_kind = CellPart::kOther;
  bool note_stop = false;  // note off, cut or fade: no pitch
};

enum class CellForm { kFull, kNoteInstrument, kNote, kMark };

struct CellLayout {
  CellForm form = CellForm::kFull;
  int width = 0;  // the columns a cell takes, its separator included
  int shown = 0;  // the channels that fit side by side
};

// The widest form that shows all `channels` in `columns`; when not even the
// marks fit, marks of one column and as many as fit (the rest scroll).
CellLayout ChooseLayout(int channels, int columns);

// The cell's text in `form`, `layout.width - 1` characters, with a part
// for each character.
void FormatCell(const PatternCell& cell, CellForm form, int chars, std::string& text,
                std::vector<CellPart>& parts);

}  // namespace dmp
