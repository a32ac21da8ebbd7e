#include "screen.h"

#include <cstdio>

#include "platform/pc.h"

namespace dmp {
namespace {

constexpr uint8_t kWindow = 0x1F;
constexpr uint8_t kBar = 0x70;
constexpr uint8_t kBarDim = 0x78;
constexpr uint8_t kHighlight = 0x30;
constexpr uint8_t kLabel = 0x1B;
constexpr uint8_t kMeterOn = 0x1A;
constexpr uint8_t kMeterPeak = 0x1E;

void Put(uint16_t* cells, int col, int row, uint8_t ch, uint8_t attr) {
  if (col < 0 || col >= pc::kColumns || row < 0 || row >= pc::kRows) return;
  cells[row * pc::kColumns + col] = static_cast<uint16_t>(attr << 8 | ch);
}

// Host text can hold anything; the page gets printable ASCII only.
void Text(uint16_t* cells, int col, int row, const std::string& s, uint8_t attr, int width) {
  for (int i = 0; i < width; ++i) {
    unsigned char c = i < static_cast<int>(s.size()) ? static_cast<unsigned char>(s[static_cast<size_t>(i)]) : ' ';
    if (c < 32 || c > 126) c = '?';
    Put(cells, col + i, row, c, attr);
  }
}

void Fill(uint16_t* cells, int row, uint8_t attr) {
  for (int c = 0; c < pc::kColumns; ++c) Put(cells, c, row, ' ', attr);
}

std::string Clock(double s) {
  if (s < 0) s = 0;
  long t = static_cast<long>(s);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld:%02ld", t / 60, t % 60);
  return buf;
}

void Frame(uint16_t* cells, int left, int top, int right, int bottom, uint8_t attr) {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) {
      uint8_t ch = ' ';
      if (r == top || r == bottom) ch = 0xCD;
      if (c == left || c == right) ch = 0xBA;
      if (r == top && c == left) ch = 0xC9;
      if (r == top && c == right) ch = 0xBB;
      if (r == bottom && c == left) ch = 0xC8;
      if (r == bottom && c == right) ch = 0xBC;
      Put(cells, c, r, ch, attr);
    }
}

}  // namespace

void DrawScreen(uint16_t* cells, const ScreenModel& m) {
  Fill(cells, 0, kBar);
  Text(cells, 1, 0, "DMP  Module Player", kBar, 20);
  char head[64];
  std::snprintf(head, sizeof head, "Volume %3d%%   CPU %5.1f%%", m.volume, m.cpu_percent);
  Text(cells, 54, 0, head, kBar, 25);
  Frame(cells, 0, 1, 79, 23, kWindow);

  Text(cells, 2, 2, "File", kLabel, 7);
  Text(cells, 9, 2, m.file, kWindow, 69);
  Text(cells, 2, 3, "Title", kLabel, 7);
  Text(cells, 9, 3, m.info.title, kWindow, 69);
  Text(cells, 2, 4, "Format", kLabel, 7);
  char fmt[96];
  std::snprintf(fmt, sizeof fmt, "%.50s (%.8s), %d channels", m.info.format.c_str(), m.info.type.c_str(),
                m.info.channels);
  Text(cells, 9, 4, fmt, kWindow, 69);
  char pos[128];
  std::snprintf(pos, sizeof pos, "Order %3d/%-3d  Row %2d/%-2d  Time %s / %s%s", m.position.order,
                m.info.orders, m.position.row, m.position.rows, Clock(m.played_seconds).c_str(),
                Clock(m.info.seconds).c_str(), m.paused ? "   PAUSED" : "");
  Text(cells, 2, 5, "Where", kLabel, 7);
  Text(cells, 9, 5, pos, m.paused ? 0x1E : kWindow, 69);

  // A column per channel, rising with its level.
  for (int c = 1; c < 79; ++c) Put(cells, c, 6, 0xC4, kWindow);
  int channels = m.info.channels < 32 ? m.info.channels : 32;
  int step = channels > 0 && channels <= 19 ? 4 : 2;
  constexpr int kMeterRows = 6;
  for (int ch = 0; ch < channels; ++ch) {
    int col = 3 + ch * step;
    float v = m.position.vu[ch];
    int level = static_cast<int>(v * kMeterRows * 1.5f + 0.5f);
    if (level > kMeterRows) level = kMeterRows;
    for (int r = 0; r < kMeterRows; ++r) {
      bool lit = r < level;
      uint8_t ch_attr = lit ? (r >= kMeterRows - 1 ? kMeterPeak : kMeterOn) : 0x19;
      uint8_t glyph = lit ? 0xDB : 0xFA;
      Put(cells, col, 12 - r, glyph, ch_attr);
      if (step == 4) Put(cells, col + 1, 12 - r, glyph, ch_attr);
    }
  }
  for (int c = 1; c < 79; ++c) Put(cells, c, 13, 0xC4, kWindow);

  // The list, scrolled so that the current entry shows.
  constexpr int kListTop = 14, kListRows = 8;
  int count = m.list ? static_cast<int>(m.list->size()) : 0;
  int first = m.current - kListRows / 2;
  if (first > count - kListRows) first = count - kListRows;
  if (first < 0) first = 0;
  for (int i = 0; i < kListRows; ++i) {
    int index = first + i;
    bool cur = index == m.current;
    std::string line;
    if (index < count) {
      char num[16];
      std::snprintf(num, sizeof num, "%5d  ", index + 1);
      line = num + (*m.list)[static_cast<size_t>(index)];
    }
    Text(cells, 1, kListTop + i, line, cur && index < count ? kHighlight : kWindow, 78);
  }
  Text(cells, 2, 22, m.message, 0x1E, 76);

  Fill(cells, 24, kBarDim);
  const char* keys = " Left/Right previous/next   Space pause   +/- volume   Esc quit";
  Text(cells, 0, 24, keys, kBarDim, 80);
}

Command KeyCommand(uint16_t key) {
  uint8_t ch = key & 0xFF;
  uint8_t scan = key >> 8;
  if (key == 0) return Command::kQuit;  // Ctrl-Break
  if (ch == 0 || ch == 0xE0) {
    switch (scan) {
      case 77: return Command::kNext;
      case 75: return Command::kPrevious;
      case 72: return Command::kVolumeUp;
      case 80: return Command::kVolumeDown;
      default: return Command::kNone;
    }
  }
  switch (ch) {
    case 27: case 'q': case 'Q': return Command::kQuit;
    case 'n': case 'N': return Command::kNext;
    case 'p': case 'P': return Command::kPrevious;
    case ' ': return Command::kPause;
    case '+': case '=': return Command::kVolumeUp;
    case '-': case '_': return Command::kVolumeDown;
    default: return Command::kNone;
  }
}

}  // namespace dmp
