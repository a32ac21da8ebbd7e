#include "screen.h"

#include <cmath>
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

void DrawLevels(uint16_t* cells, const ScreenModel& m) {
  // A column per channel; its height follows the loudness in decibels,
  // from -36 dB at the foot to full scale at the top.
  int channels = m.info.channels < 32 ? m.info.channels : 32;
  int step = channels > 0 && channels <= 19 ? 4 : 2;
  constexpr int kMeterRows = 6;
  for (int ch = 0; ch < channels; ++ch) {
    int col = 3 + ch * step;
    float v = m.position.vu[ch];
    int level = 0;
    if (v > 0) {
      double db = 20.0 * std::log10(static_cast<double>(v));
      level = static_cast<int>(std::lround((db + 36.0) / 36.0 * kMeterRows));
    }
    if (level > kMeterRows) level = kMeterRows;
    if (level < 0) level = 0;
    bool muted = ch < 32 && (m.muted >> ch & 1);
    for (int r = 0; r < kMeterRows; ++r) {
      bool lit = r < level && !muted;
      uint8_t ch_attr = lit ? (r >= kMeterRows - 1 ? kMeterPeak : kMeterOn) : 0x19;
      uint8_t glyph = lit ? 0xDB : 0xFA;
      Put(cells, col, 12 - r, glyph, ch_attr);
      if (step == 4) Put(cells, col + 1, 12 - r, glyph, ch_attr);
    }
    if (muted) Put(cells, col, 12, 'M', 0x1C);
  }
}

void DrawPattern(uint16_t* cells, const ScreenModel& m) {
  if (!m.decoder) return;
  int pattern = m.position.pattern, rows = m.decoder->PatternRows(pattern);
  int channels = m.info.channels;
  char head[32];
  for (int k = 0; k < kPatternChannels && m.first_channel + k < channels; ++k) {
    int ch = m.first_channel + k;
    bool muted = ch < 32 && (m.muted >> ch & 1);
    std::snprintf(head, sizeof head, "Channel %d%s", ch + 1, muted ? " (muted)" : "");
    Text(cells, 7 + k * 18, 7, head, muted ? 0x1C : kLabel, 17);
  }
  if (m.first_channel > 0) Put(cells, 2, 7, 0x11, kLabel);
  if (m.first_channel + kPatternChannels < channels) Put(cells, 77, 7, 0x10, kLabel);
  // Five rows: two before the playing one and two after; each cell is
  // note, instrument, volume and effect.
  for (int i = 0; i < 5; ++i) {
    int row = m.position.row - 2 + i;
    int screen_row = 8 + i;
    bool playing = i == 2;
    uint8_t attr = playing ? kHighlight : kWindow;
    for (int c = 1; c < 79; ++c) Put(cells, c, screen_row, ' ', attr);
    if (row < 0 || row >= rows) continue;
    char num[16];
    std::snprintf(num, sizeof num, "%3d", (row + 1) % 1000);
    Text(cells, 2, screen_row, num, playing ? kHighlight : kLabel, 3);
    for (int k = 0; k < kPatternChannels && m.first_channel + k < channels; ++k) {
      Cell cell = m.decoder->PatternCell(pattern, row, m.first_channel + k);
      std::string text = cell.note + " " + cell.instrument + " " + cell.volume + " " + cell.effect;
      Text(cells, 7 + k * 18, screen_row, text, attr, 17);
      if (k > 0) Put(cells, 5 + k * 18, screen_row, 0xB3, attr);
    }
  }
}

void DrawInstruments(uint16_t* cells, const ScreenModel& m) {
  // Instruments where the module has them, and always its samples.
  std::vector<std::string> names;
  // Unnamed slots (most of a MOD's 31) are left out.
  for (size_t i = 0; i < m.info.instruments.size(); ++i) {
    if (m.info.instruments[i].find_first_not_of(' ') == std::string::npos) continue;
    char num[32];
    std::snprintf(num, sizeof num, "I%02zu ", i + 1);
    names.push_back(num + m.info.instruments[i]);
  }
  for (size_t i = 0; i < m.info.samples.size(); ++i) {
    if (m.info.samples[i].find_first_not_of(' ') == std::string::npos) continue;
    char num[32];
    std::snprintf(num, sizeof num, "S%02zu ", i + 1);
    names.push_back(num + m.info.samples[i]);
  }
  constexpr int kRowsShown = 6, kColumns = 3, kWidth = 25;
  for (int i = 0; i < kRowsShown * kColumns && i < static_cast<int>(names.size()); ++i) {
    bool last = i == kRowsShown * kColumns - 1 && static_cast<int>(names.size()) > kRowsShown * kColumns;
    std::string text = last ? "... " + std::to_string(names.size() - static_cast<size_t>(i)) + " more"
                            : names[static_cast<size_t>(i)];
    Text(cells, 2 + (i / kRowsShown) * (kWidth + 1), 7 + i % kRowsShown, text, kWindow, kWidth);
  }
  if (names.empty()) Text(cells, 2, 7, "No instrument or sample names", kLabel, 40);
}

void DrawMessage(uint16_t* cells, const ScreenModel& m) {
  std::vector<std::string> lines(1);
  for (char c : m.info.message) {
    if (c == '\n' || lines.back().size() >= 76) lines.emplace_back();
    if (c != '\n' && c != '\r') lines.back() += c;
  }
  if (m.info.message.empty()) lines = {"No song message"};
  for (int i = 0; i < 6 && i < static_cast<int>(lines.size()); ++i)
    Text(cells, 2, 7 + i, lines[static_cast<size_t>(i)], m.info.message.empty() ? kLabel : kWindow, 76);
}

void DrawScreen(uint16_t* cells, const ScreenModel& m) {
  Fill(cells, 0, kBar);
  Text(cells, 1, 0, "DMP  Module Player", kBar, 20);
  if (m.entries > 0) {
    std::string entry = "entry " + std::to_string(m.entry) + " of " + std::to_string(m.entries);
    Text(cells, 24, 0, entry, kBar, 28);
  }
  char head[64];
  std::snprintf(head, sizeof head, "Volume %3d%%   CPU %5.1f%%", m.volume, m.cpu_percent);
  Text(cells, 54, 0, head, kBar, 25);
  Frame(cells, 0, 1, 79, 23, kWindow);

  Text(cells, 2, 2, "File", kLabel, 7);
  std::string file = m.file;
  if (!m.host_name.empty()) file += "  (" + m.host_name + ")";
  Text(cells, 9, 2, file, kWindow, 69);
  Text(cells, 2, 3, "Title", kLabel, 7);
  Text(cells, 9, 3, m.info.title, kWindow, 69);
  Text(cells, 2, 4, "Format", kLabel, 7);
  char fmt[128];
  std::snprintf(fmt, sizeof fmt, "%.40s (%.8s), %d channels", m.info.format.c_str(), m.info.type.c_str(),
                m.info.channels);
  std::string format = fmt;
  if (m.info.subsongs > 1)
    format += ", subsong " + std::to_string(m.info.subsong + 1) + "/" + std::to_string(m.info.subsongs);
  format += m.looping ? ", loop on" : ", loop off";
  Text(cells, 9, 4, format, kWindow, 69);
  // Order and row as people count them, from 1.
  char pos[128];
  std::snprintf(pos, sizeof pos, "Order %3d/%-3d  Row %2d/%-2d  Time %s / %s%s", m.position.order + 1,
                m.info.orders, m.position.row + 1, m.position.rows, Clock(m.played_seconds).c_str(),
                Clock(m.info.seconds).c_str(), m.paused ? "   PAUSED" : "");
  Text(cells, 2, 5, "Where", kLabel, 7);
  Text(cells, 9, 5, pos, m.paused ? 0x1E : kWindow, 69);

  for (int c = 1; c < 79; ++c) Put(cells, c, 6, 0xC4, kWindow);
  switch (m.view) {
    case View::kLevels: DrawLevels(cells, m); break;
    case View::kPattern: DrawPattern(cells, m); break;
    case View::kInstruments: DrawInstruments(cells, m); break;
    case View::kMessage: DrawMessage(cells, m); break;
  }
  for (int c = 1; c < 79; ++c) Put(cells, c, 13, 0xC4, kWindow);

  // The list, scrolled so that the current entry shows.
  constexpr int kListTop = 14, kListRows = 5;
  int count = m.list ? static_cast<int>(m.list->size()) : 0;
  int first = m.current - kListRows / 2;
  if (first > count - kListRows) first = count - kListRows;
  if (first < 0) first = 0;
  for (int i = 0; i < kListRows; ++i) {
    int index = first + i;
    bool cur = index == m.current;
    std::string line;
    if (index < count) line = (*m.list)[static_cast<size_t>(index)];
    Text(cells, 1, kListTop + i, line, cur && index < count ? kHighlight : kWindow, 78);
  }
  for (int c = 1; c < 79; ++c) Put(cells, c, 19, 0xC4, kWindow);
  // The message area: the last lines, newest at the bottom.
  std::vector<std::string> shown;
  if (m.messages) shown.assign(m.messages->begin(), m.messages->end());
  else if (!m.message.empty()) shown.push_back(m.message);
  constexpr int kMessageRows = 3;
  size_t skip = shown.size() > kMessageRows ? shown.size() - kMessageRows : 0;
  for (int i = 0; i < kMessageRows; ++i) {
    size_t k = skip + static_cast<size_t>(i);
    Text(cells, 2, 20 + i, k < shown.size() ? shown[k] : "", 0x1E, 76);
  }

  Fill(cells, 24, kBarDim);
  const char* keys = m.view == View::kPattern
                         ? " Left/Right channels  n/p next/prev  [/] subsong  PgUp/PgDn order  Esc quit"
                         : " n/p next/prev  t/i/m/c view  [/] subsong  1-0 mute  l loop  +/- vol  Esc quit";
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
    case 'c': case 'C': return Command::kViewLevels;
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

}  // namespace dmp
