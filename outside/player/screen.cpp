// SPDX-License-Identifier: GPL-2.0-or-later
#include "screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "page.h"

namespace dmp {
namespace {

// Inner rows are filled with blanks, so the frame wipes what it encloses and has to be drawn
// before the text inside it.
void Frame(uint16_t* cells, int left, int top, int right, int bottom, uint8_t attr) {
  for (int r = top; r <= bottom; ++r) {
    bool edge = r == top || r == bottom;
    Put(cells, left, r, r == top ? 0xC9 : r == bottom ? 0xC8 : 0xBA, attr);
    for (int c = left + 1; c < right; ++c) Put(cells, c, r, edge ? 0xCD : ' ', attr);
    Put(cells, right, r, r == top ? 0xBB : r == bottom ? 0xBC : 0xBA, attr);
  }
}

// Title, format and where the music is.
void DrawSound(uint16_t* cells, const ScreenModel& m) {
  const ModuleInfo& info = *m.info;
  Text(cells, 2, 3, "Title", kLabel, 7);
  Text(cells, 9, 3, info.title, kWindow, 69);
  Text(cells, 2, 4, "Format", kLabel, 7);
  char fmt[128];
  // The precisions cap the two names at 40 and 8 characters, so the line fits the buffer whatever
  // the module says.
  std::snprintf(fmt, sizeof fmt, "%.40s (%.8s), %d channels", info.format.c_str(), info.type.c_str(),
                info.channels);
  std::string format = fmt;
  if (info.subsongs > 1)
    format += ", subsong " + std::to_string(info.subsong + 1) + "/" + std::to_string(info.subsongs);
  format += m.looping ? ", loop on" : ", loop off";
  if (m.tempo != 100) format += ", tempo " + std::to_string(m.tempo) + "%";
  // to_string brings its own minus but no plus: 2 shows as "+2", -3 as "-3".
  if (m.pitch != 0) format += std::string(", pitch ") + (m.pitch > 0 ? "+" : "") + std::to_string(m.pitch);
  Text(cells, 9, 4, format, kWindow, 69);
  // Order and row as people count them, from 1.
  char pos[128];
  // The padded widths keep the later fields from shifting as the numbers grow. Only order and row
  // get the 1 added; orders and rows are counts already.
  std::snprintf(pos, sizeof pos, "Order %3d/%-3d  Row %2d/%-2d  Time %s / %s%s", m.position.order + 1,
                info.orders, m.position.row + 1, m.position.rows, Clock(m.played_seconds).c_str(),
                Clock(info.seconds).c_str(), m.paused ? "   PAUSED" : "");
  Text(cells, 2, 5, "Where", kLabel, 7);
  Text(cells, 9, 5, pos, m.paused ? 0x1E : kWindow, 69);
}

// Below the view: the list and the message area.
void DrawListAndMessages(uint16_t* cells, const ScreenModel& m) {
  Rule(cells, 13);

  // The list, scrolled so that the current entry shows.
  constexpr int kListTop = 14, kListRows = 5;
  int count = m.list ? static_cast<int>(m.list->size()) : 0;
  // Aims to put the current entry on the middle row. With 20 entries, current 10 starts at 8 and
  // current 19 at 15. The test against zero has to come last: a list of 3 gives -2 in the step
  // before it.
  int first = m.current - kListRows / 2;
  if (first > count - kListRows) first = count - kListRows;
  if (first < 0) first = 0;
  for (int i = 0; i < kListRows; ++i) {
    int index = first + i;
    bool cur = index == m.current;
    static const std::string kNone;
    // Rows past the end of a short list take the empty string. A null list has count 0, so it is
    // never dereferenced here.
    const std::string& line = index < count ? (*m.list)[static_cast<size_t>(index)] : kNone;
    Text(cells, 1, kListTop + i, line, cur && index < count ? kHighlight : kWindow, 78);
  }
  Rule(cells, 19);
  // The message area: the last lines, newest at the bottom.
  constexpr int kMessageRows = 3;
  std::vector<std::string> shown;
  if (m.messages) {
    // The sizes are unsigned, so subtracting without the test would wrap for fewer than three
    // messages. Five messages start at index 2.
    size_t from = m.messages->size() > kMessageRows ? m.messages->size() - kMessageRows : 0;
    for (size_t i = from; i < m.messages->size(); ++i) shown.push_back(FitMessage((*m.messages)[i], 76));
  } else if (!m.message.empty()) {
    shown.push_back(m.message);
  }
  size_t skip = shown.size() > kMessageRows ? shown.size() - kMessageRows : 0;
  for (int i = 0; i < kMessageRows; ++i) {
    size_t k = skip + static_cast<size_t>(i);
    Text(cells, 2, 20 + i, k < shown.size() ? shown[k] : "", 0x1E, 76);
  }
}

}  // namespace

// Returns the text unchanged when it fits, when the name is too short for the dots to save
// anything, or when the span reaches outside the text.
std::string FitMessage(const Message& message, size_t width) {
  const std::string& text = message.text;
  if (text.size() <= width || message.name_length < 4 || message.name_at + message.name_length > text.size())
    return text;
  size_t over = text.size() - width;
  // The dots take 3 characters of their own. A name of 20 in a text 5 too long keeps its last 12:
  // 3 + 12 is 5 less than 20. When nothing of the name can stay, the result may still be wider
  // than `width`.
  size_t keep = message.name_length > over + 3 ? message.name_length - over - 3 : 0;
  return text.substr(0, message.name_at) + "..." +
         text.substr(message.name_at + message.name_length - keep);
}

std::string KeyLine() {
  std::string line;
  // Bindings without a brief text are left out here but still appear in the help.
  for (const KeyBinding& b : KeyTable())
    if (b.brief) line += std::string(" ") + b.brief + " ";
  return line;
}

void DrawHelp(uint16_t* cells) {
  Fill(cells, 0, kBar);
  Text(cells, 1, 0, "DMP  Module Player: keys", kBar, 40);
  Frame(cells, 0, 1, 79, 23, kWindow);
  // Two columns, filled down the first and on into the second.
  const std::vector<KeyBinding>& table = KeyTable();
  constexpr int kTop = 3, kRowsShown = 19, kKeysWidth = 14, kDoesWidth = 24;
  for (size_t i = 0; i < table.size(); ++i) {
    // Index 20 lands at column 41, row 4. Two columns hold 38 bindings; index 38 would start at
    // column 80, past the right edge.
    int col = 2 + static_cast<int>(i / kRowsShown) * 39, row = kTop + static_cast<int>(i % kRowsShown);
    Text(cells, col, row, table[i].shown, kLabel, kKeysWidth);
    Text(cells, col + kKeysWidth, row, table[i].does, kWindow, kDoesWidth);
  }
  Fill(cells, 24, kBarDim);
  Text(cells, 0, 24, " Any key closes the help", kBarDim, 80);
}

void DrawScreen(uint16_t* cells, const ScreenModel& m) {
  if (m.help) {
    DrawHelp(cells);
    return;
  }
  Fill(cells, 0, kBar);
  Text(cells, 1, 0, "DMP  Module Player", kBar, 20);
  if (m.entries > 0 && m.entry > 0) {
    std::string entry = "entry " + std::to_string(m.entry) + " of " + std::to_string(m.entries);
    Text(cells, 24, 0, entry, kBar, 28);
  }
  // The figure in tenths, as integers: formatting a double costs more
  // than the rest of the header.
  long tenths = std::lround(std::max(0.0, m.cpu_percent) * 10);
  char head[64];
  std::snprintf(head, sizeof head, "Volume %3d%%   CPU %3ld.%ld%%", m.volume, tenths / 10, tenths % 10);
  Text(cells, 54, 0, head, kBar, 25);
  Frame(cells, 0, 1, 79, 23, kWindow);

  std::string file = m.file;
  if (!m.host_name.empty()) file += "  (" + m.host_name + ")";
  if (!file.empty()) Text(cells, 2, 2, "File", kLabel, 7);
  Text(cells, 9, 2, file, kWindow, 69);
  // What is heard, only while something is: nothing playable has no
  // format, channels, orders or rows to tell of.
  if (m.info && m.info->channels > 0) DrawSound(cells, m);

  Rule(cells, 6);
  ViewContext context;
  static const ModuleInfo kNothing;
  // Views get a valid info pointer even when nothing is heard.
  context.info = m.info ? m.info : &kNothing;
  context.position = &m.position;
  context.decoder = m.decoder;
  context.muted = m.muted;
  context.selected_channel = m.selected_channel;
  context.tap = m.tap;
  context.heard_frame = m.heard_frame;
  context.rate = m.rate;
  ViewArea area;
  // Stops above the frame's bottom line at row 23: a top of 7 gives 16 rows, 7 to 22.
  if (m.whole) area.rows = 23 - area.top;
  if (m.view) {
    m.view->Draw(cells, context, area);
  } else {
    // Made on the first draw that needs it and kept, so the same view object serves every later
    // frame.
    static const std::unique_ptr<View> levels = MakeLevelsView();
    levels->Draw(cells, context, area);
  }
  if (!m.whole) DrawListAndMessages(cells, m);

  Fill(cells, 24, kBarDim);
  // Built once, so the key table must not change after the first draw.
  static const std::string keys = KeyLine();
  Text(cells, 0, 24, keys, kBarDim, 80);
}

}  // namespace dmp
