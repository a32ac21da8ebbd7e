// SPDX-License-Identifier: GPL-2.0-or-later
#include "pattern_cells.h"

namespace dmp {
namespace {

// The width counts one separating column: the full form is 3+1+2+1+3+1+3 = 14 characters, so 15.
struct Form {
  CellForm form;
  int width;
};
// Note, instrument, volume and effect; note and instrument; note; a mark.
constexpr Form kForms[] = {{CellForm::kFull, 15},
                           {CellForm::kNoteInstrument, 7},
                           {CellForm::kNote, 4},
                           {CellForm::kMark, 2}};

bool Fits(int channels, int width, int columns) {
  // The last cell needs no separator, hence the minus one: five full cells take 5 * 15 - 1 = 74
  // columns.
  return channels * width - 1 <= columns;
}

// Adds exactly `width` characters, cutting a longer value and filling a shorter one with dots.
// Text and parts grow in step, so an index means the same character in both.
void Field(const std::string& value, int width, CellPart part, std::string& text,
           std::vector<CellPart>& parts) {
  for (int i = 0; i < width; ++i) {
    bool have = !value.empty() && i < static_cast<int>(value.size());
    text += have ? value[static_cast<size_t>(i)] : '.';
    parts.push_back(have ? part : CellPart::kEmpty);
  }
}

void Gap(std::string& text, std::vector<CellPart>& parts) {
  text += ' ';
  parts.push_back(CellPart::kEmpty);
}

}  // namespace

CellLayout ChooseLayout(int channels, int columns) {
  // The table runs from widest to narrowest, so the first fit wins. Twelve channels in 78 columns
  // need 179, then 83, then 47: the note form is chosen.
  for (const Form& f : kForms)
    if (Fits(channels, f.width, columns)) return {f.form, f.width, channels};
  // Marks now stand without separators, one column each: 100 channels in 78 columns show 78. A
  // negative column count shows none.
  int shown = columns > 0 ? columns : 0;
  return {CellForm::kMark, 1, shown < channels ? shown : channels};
}

void FormatCell(const PatternCell& c, CellForm form, int chars, std::string& text,
                std::vector<CellPart>& parts) {
  // Both are emptied first, so a caller can reuse the same buffers from cell to cell.
  text.clear();
  parts.clear();
  switch (form) {
    case CellForm::kFull:
      Field(c.note, 3, CellPart::kNote, text, parts);
      Gap(text, parts);
      Field(c.instrument, 2, CellPart::kInstrument, text, parts);
      Gap(text, parts);
      Field(c.volume, 3, c.volume_kind, text, parts);
      Gap(text, parts);
      Field(c.effect, 3, c.effect_kind, text, parts);
      break;
    case CellForm::kNoteInstrument:
      Field(c.note, 3, CellPart::kNote, text, parts);
      Gap(text, parts);
      Field(c.instrument, 2, CellPart::kInstrument, text, parts);
      break;
    case CellForm::kNote: Field(c.note, 3, CellPart::kNote, text, parts); break;
    case CellForm::kMark:
      // The note's letter where a note starts, a stop mark, else a dot in
      // the colour of the effect when there is one.
      if (!c.note.empty()) {
        // The stop flag counts only when the note has text; otherwise "C-5" gives 'C'.
        text += c.note_stop ? '^' : c.note[0];
        parts.push_back(CellPart::kNote);
      } else if (!c.effect.empty()) {
        // An effect hides a volume in the same cell, as one mark has room for one colour.
        text += '\xF9';
        parts.push_back(c.effect_kind);
      } else if (!c.volume.empty()) {
        text += '\xF9';
        parts.push_back(c.volume_kind);
      } else {
        text += '\xFA';
        parts.push_back(CellPart::kEmpty);
      }
      break;
  }
  while (static_cast<int>(text.size()) < chars) Gap(text, parts);
  // A form longer than `chars` is cut on the right, and the parts with it so that the two stay
  // equal in length; a negative `chars` leaves both empty.
  if (static_cast<int>(text.size()) > chars) {
    text.resize(static_cast<size_t>(chars > 0 ? chars : 0));
    parts.resize(text.size());
  }
}

}  // namespace dmp
