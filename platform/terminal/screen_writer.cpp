// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/screen_writer.h"

#include <cstdio>
#include <cstring>

#include "platform/cp437.h"

namespace terminal {

namespace {

struct Sgr {
  int fg;  // terminal colour number
  int bg;
  bool bold, blink;
};

Sgr sgr_of(const TermCaps& caps, int attr) {
  int fg = attr & 0x0F;
  bool bright = fg & 8;
  Sgr s;
  s.fg = kAnsiColour[fg & 7] + (bright && caps.colors >= 16 ? 8 : 0);
  s.bg = kAnsiColour[(attr >> 4) & 7];
  s.bold = bright && caps.colors < 16;
  s.blink = attr & 0x80;
  return s;
}

// Appends an SGR string, joined to an SGR just before it where both are
// plain: "ESC[97m" then "ESC[44m" go as "ESC[97;44m".
void add_sgr(const TermCaps& caps, const std::string& sgr, size_t since, std::string& out) {
  if (caps.sgr_combines && out.size() >= since + 3 && out.back() == 'm' && sgr.size() > 3) {
    size_t start = out.rfind('\x1b');
    if (start != std::string::npos && start >= since && out.compare(start, 2, "\x1b[") == 0) {
      out.pop_back();
      out += ';';
      out.append(sgr, 2, std::string::npos);
      return;
    }
  }
  out += sgr;
}

void set_attr(const TermCaps& caps, WriterState& state, int attr, std::string& out) {
  if (state.attr == attr) return;
  Sgr to = sgr_of(caps, attr);
  Sgr from{};
  bool reset = state.attr < 0;
  if (!reset) {
    from = sgr_of(caps, state.attr);
    // Terminfo has no way to end bold or blink alone.
    reset = (from.bold && !to.bold) || (from.blink && !to.blink);
  }
  if (reset) {
    if (state.attr != WriterState::kReset) out += caps.sgr0;
    from = Sgr{-1, -1, false, false};
  }
  size_t since = out.size();  // sgr0 itself is never joined
  if (to.bold && !from.bold) add_sgr(caps, caps.bold, since, out);
  if (to.blink && !from.blink) add_sgr(caps, caps.blink, since, out);
  if (to.fg != from.fg) add_sgr(caps, caps.setaf[to.fg], since, out);
  if (to.bg != from.bg) add_sgr(caps, caps.setab[to.bg], since, out);
  state.attr = attr;
}

void append_number(std::string& out, int n) {
  char digits[12];
  int length = 0;
  unsigned value = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
  do {
    digits[length++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  if (n < 0) out += '-';
  while (length > 0) out += digits[--length];
}

int digits(int n) {
  int count = 1;
  for (; n >= 10; n /= 10) ++count;
  return count;
}

// The length of counted(cap, a, b); -1 where the terminal has none.
int counted_size(const CountedCap& cap, int a, int b = 0) {
  if (cap.csi_final == 0)
    return cap.expand ? static_cast<int>(cap.expand(cap.format, a, b).size()) : -1;
  return 3 + digits(a + cap.base) + (cap.two ? 1 + digits(b + cap.base) : 0);
}

// n columns right; -1 where the terminal cannot.
int right_size(const TermCaps& caps, int n) {
  if (n == 1 && !caps.cuf1.empty()) return static_cast<int>(caps.cuf1.size());
  return counted_size(caps.cuf, n);
}

void add_right(const TermCaps& caps, int n, std::string& out) {
  if (n == 1 && !caps.cuf1.empty())
    out += caps.cuf1;
  else
    out += counted(caps.cuf, n);
}

// A way to the cell: some lines down or up (or none), then along the row
// from column `from`: right, or back to its start and right from there.
struct Move {
  enum Lines { kAbsolute, kNone, kNel, kCud, kRi } lines = kAbsolute;
  int count = 0;  // lines
  int from = 0;
  int size = 0;
};

int along_size(const TermCaps& caps, int from, int col) {
  if (col == from) return 0;
  if (col > from) return right_size(caps, col - from);
  if (col == 0) return 1;
  int forward = right_size(caps, col);
  return forward < 0 ? -1 : 1 + forward;
}

// The shortest way there: along the row, after a move a few rows down or
// up where the terminal has one, or the absolute move.
Move plan_move(const TermCaps& caps, const WriterState& state, int row, int col) {
  Move best;
  best.size = counted_size(caps.cup, row, col);
  if (state.row < 0 || state.col < 0 || right_size(caps, 1) < 0) return best;
  auto offer = [&](Move::Lines lines, int count, int lines_size, int from) {
    int along = along_size(caps, from, col);
    if (along < 0 || lines_size + along == 0 || lines_size + along >= best.size) return;
    best = Move{lines, count, from, lines_size + along};
  };
  constexpr int kFewRows = 3;
  int down = row - state.row;
  int nel = static_cast<int>(caps.nel.size()), ri = static_cast<int>(caps.ri.size());
  if (down == 0) {
    offer(Move::kNone, 0, 0, state.col);
  } else if (down > 0) {
    if (nel > 0 && down <= kFewRows) offer(Move::kNel, down, nel * down, 0);
    if (caps.cud.available()) offer(Move::kCud, down, counted_size(caps.cud, down), state.col);
  } else if (ri > 0 && -down <= kFewRows) {
    offer(Move::kRi, -down, ri * -down, state.col);
  }
  return best;
}

void add_move(const TermCaps& caps, const Move& move, int row, int col, std::string& out) {
  switch (move.lines) {
    case Move::kAbsolute: out += counted(caps.cup, row, col); return;
    case Move::kNone: break;
    case Move::kNel:
      for (int n = 0; n < move.count; ++n) out += caps.nel;
      break;
    case Move::kCud: out += counted(caps.cud, move.count); break;
    case Move::kRi:
      for (int n = 0; n < move.count; ++n) out += caps.ri;
      break;
  }
  if (col > move.from) {
    add_right(caps, col - move.from, out);
  } else if (col < move.from) {
    out += '\r';
    if (col > 0) add_right(caps, col, out);
  }
}

size_t move_size(const TermCaps& caps, const WriterState& state, int row, int col) {
  return static_cast<size_t>(plan_move(caps, state, row, col).size);
}

void move_to(const TermCaps& caps, WriterState& state, int row, int col, std::string& out) {
  if (state.row == row && state.col == col) return;
  add_move(caps, plan_move(caps, state, row, col), row, col, out);
  state.row = row;
  state.col = col;
}

bool is_blank(uint16_t cell) {
  uint8_t ch = static_cast<uint8_t>(cell);
  return ch == ' ' || ch == 0;
}

int background(uint16_t cell) {
  return (cell >> 12) & 7;
}

void leave_acs(const TermCaps& caps, WriterState& state, std::string& out) {
  if (!state.acs) return;
  out += caps.rmacs;
  state.acs = false;
}

void put_cell(const TermCaps& caps, WriterState& state, uint16_t cell, std::string& out) {
  // An sgr0 may also reset the character set (xterm's does): the set is
  // left before any change of colour.
  if ((cell >> 8) != state.attr) leave_acs(caps, state, out);
  set_attr(caps, state, cell >> 8, out);
  char line = caps.acs[static_cast<uint8_t>(cell)];
  if (line != 0) {
    if (!state.acs) out += caps.smacs;
    state.acs = true;
    out += line;
  } else {
    leave_acs(caps, state, out);
    out += glyph(caps, static_cast<uint8_t>(cell));
  }
  // After the last column the terminal waits to wrap; where the cursor then
  // stands differs between terminals.
  if (++state.col >= pc::kColumns) state.row = state.col = -1;
}

// With background colour erase, the blanks from col to the row's last
// change can go as one erase of characters in their background, and the
// cells between them that are not blanks are written over it afterwards.
// Only where no unchanged cell but a blank of that background lies in the
// way, and where it saves bytes.
bool try_erase(const TermCaps& caps, WriterState& state, bool full, int row, int col, int last,
               const uint16_t* cells, const uint16_t* was, std::string& out) {
  int bg = background(cells[col]);
  int blanks = 0;
  for (int c = col; c <= last; ++c) {
    bool blank = is_blank(cells[c]) && background(cells[c]) == bg;
    if (!full && cells[c] == was[c] && !blank) return false;
    if (blank && (full || cells[c] != was[c])) ++blanks;
  }
  if (blanks <= 3) return false;  // no erase is that short
  std::string erase = counted(caps.ech, last + 1 - col);
  if (static_cast<int>(erase.size()) + 2 >= blanks) return false;
  move_to(caps, state, row, col, out);
  set_attr(caps, state, cells[col] >> 8, out);
  out += erase;
  return true;
}

}  // namespace

CountedCap csi_counted(char final, int base, bool two) {
  CountedCap cap;
  cap.csi_final = final;
  cap.base = base;
  cap.two = two;
  return cap;
}

std::string counted(const CountedCap& cap, int a, int b) {
  if (cap.csi_final == 0) return cap.expand ? cap.expand(cap.format, a, b) : std::string();
  std::string out = "\x1b[";
  append_number(out, a + cap.base);
  if (cap.two) {
    out += ';';
    append_number(out, b + cap.base);
  }
  out += cap.csi_final;
  return out;
}

// Code page 437's codes by the VT100 line-drawing character nearest to
// each.
constexpr struct {
  const char* codes;
  char vt100;
} kLineChars[] = {
    {"\xC4\xCD", 'q'},
    {"\xB3\xBA", 'x'},
    {"\xDA\xC9\xD5\xD6", 'l'},
    {"\xBF\xBB\xB8\xB7", 'k'},
    {"\xC0\xC8\xD4\xD3", 'm'},
    {"\xD9\xBC\xBE\xBD", 'j'},
    {"\xC3\xCC\xC6\xC7", 't'},
    {"\xB4\xB9\xB5\xB6", 'u'},
    {"\xC2\xCB\xD1\xD2", 'w'},
    {"\xC1\xCA\xCF\xD0", 'v'},
    {"\xC5\xCE\xD8\xD7", 'n'},
    {"\xB0\xB1\xB2", 'a'},
    {"\xDB", '0'},
    {"\x04", '`'},
    {"\xF8", 'f'},
    {"\xF1", 'g'},
    {"\xF3", 'y'},
    {"\xF2", 'z'},
    {"\xE3", '{'},
    {"\x9C", '}'},
    {"\xF9\xFA", '~'},
};

char vt100_line_char(uint8_t code) {
  for (const auto& line : kLineChars)
    for (const char* c = line.codes; *c; ++c)
      if (static_cast<uint8_t>(*c) == code) return line.vt100;
  return 0;
}

void take_acs(TermCaps& caps, const std::string& acsc) {
  char shown_by[128] = {};
  for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
    unsigned char vt100 = static_cast<unsigned char>(acsc[i]);
    unsigned char own = static_cast<unsigned char>(acsc[i + 1]);
    // Only a printable byte is written between smacs and rmacs.
    if (vt100 < 128 && own > 0x20 && own < 0x7F) shown_by[vt100] = static_cast<char>(own);
  }
  for (int code = 0; code < 256; ++code) {
    char line = vt100_line_char(static_cast<uint8_t>(code));
    caps.acs[code] = line != 0 ? shown_by[static_cast<unsigned char>(line)] : 0;
  }
}

void take_native(TermCaps& caps, const pc::HostCharset& charset) {
  if (charset.utf8 || charset.utf8_first) return;
  for (int i = 0; i < 128; ++i) {
    uint8_t code = charset.high[i];
    if (code < 0x80) continue;
    caps.native[code] = static_cast<char>(0x80 + i);
    caps.acs[code] = 0;
  }
}

std::string_view glyph(const TermCaps& caps, uint8_t code) {
  if (caps.utf8) return pc::cp437_utf8(code);
  if (caps.native[code] != 0) return std::string_view(&caps.native[code], 1);
  static const auto table = [] {
    struct {
      char c[256];
    } t;
    for (int i = 0; i < 256; ++i) t.c[i] = pc::cp437_ascii(static_cast<uint8_t>(i));
    return t;
  }();
  return std::string_view(&table.c[code], 1);
}

namespace {

// Appends what turns the shown row into the screen's, the whole row when
// full.
void write_row(const TermCaps& caps, WriterState& state, bool full, int row, const uint16_t* cells,
               uint16_t* was, std::string& out) {
  bool can_erase = caps.bce && caps.ech.available();
  int last = -1;  // the row's last cell to change
  for (int col = 0; col < pc::kColumns; ++col)
    if (full || cells[col] != was[col]) last = col;
  // Cells from the cursor up to erased_end that an erase has blanked in
  // the background erased_bg.
  int erased_end = -1, erased_bg = -1;
  for (int col = 0; col <= last; ++col) {
    if (!full && cells[col] == was[col]) continue;
    if (col < erased_end && is_blank(cells[col]) && background(cells[col]) == erased_bg) {
      was[col] = cells[col];
      continue;
    }
    if (can_erase && col >= erased_end && is_blank(cells[col]) &&
        try_erase(caps, state, full, row, col, last, cells, was, out)) {
      erased_end = last + 1;
      erased_bg = background(cells[col]);
      was[col] = cells[col];
      continue;
    }
    if (state.row == row && state.col >= 0 && state.col < col) {
      // A short run of unchanged cells in the current colour costs less
      // written again than a cursor move.
      size_t cost = 0;
      bool same_attr = true;
      for (int c = state.col; c < col && same_attr; ++c) {
        same_attr = (cells[c] >> 8) == state.attr && !state.acs &&
                    caps.acs[static_cast<uint8_t>(cells[c])] == 0;
        cost += glyph(caps, static_cast<uint8_t>(cells[c])).size();
      }
      if (same_attr && cost < move_size(caps, state, row, col)) {
        for (int c = state.col; c < col; ++c) out += glyph(caps, static_cast<uint8_t>(cells[c]));
        state.col = col;
      }
    }
    move_to(caps, state, row, col, out);
    put_cell(caps, state, cells[col], out);
    was[col] = cells[col];
  }
}

size_t cursor_move_size(const TermCaps& caps, const WriterState& state,
                        const backend::Screen& screen) {
  if (!screen.cursor_visible) return 0;
  if (state.row == screen.cursor_row && state.col == screen.cursor_col) return 0;
  return move_size(caps, state, screen.cursor_row, screen.cursor_col);
}

// A few changed rows, as a highlight move makes, are tried in each order
// that starts with one of them and goes on from the top; the shortest wins.
// Starting where the colour in force is wanted, or next to the cursor,
// saves an SGR or a move.
constexpr int kRowsToOrder = 4;

void write_changed_rows(const TermCaps& caps, WriterState& state, const Shown& shown,
                        const backend::Screen& screen, std::string& out) {
  int changed[pc::kRows], count = 0;
  for (int row = 0; row < pc::kRows; ++row)
    if (std::memcmp(screen.cells + row * pc::kColumns, shown.cells + row * pc::kColumns,
                    sizeof(uint16_t) * pc::kColumns) != 0)
      changed[count++] = row;
  if (count < 2 || count > kRowsToOrder) {
    for (int i = 0; i < count; ++i)
      write_row(caps, state, false, changed[i], screen.cells + changed[i] * pc::kColumns,
                shown.cells + changed[i] * pc::kColumns, out);
    return;
  }
  struct Trial {
    std::string out;
    WriterState state;
    int order[kRowsToOrder];
    uint16_t rows[kRowsToOrder][pc::kColumns];
  };
  Trial trials[2];
  int best = -1;
  size_t best_cost = 0;
  for (int first = 0; first < count; ++first) {
    Trial& trial = trials[best == 0 ? 1 : 0];
    trial.out.clear();
    trial.state = state;
    int n = 0;
    trial.order[n++] = changed[first];
    for (int i = 0; i < count; ++i)
      if (i != first) trial.order[n++] = changed[i];
    for (int i = 0; i < count; ++i) {
      int row = trial.order[i];
      std::memcpy(trial.rows[i], shown.cells + row * pc::kColumns, sizeof trial.rows[i]);
      write_row(caps, trial.state, false, row, screen.cells + row * pc::kColumns, trial.rows[i],
                trial.out);
    }
    size_t cost = trial.out.size() + cursor_move_size(caps, trial.state, screen);
    if (best < 0 || cost < best_cost) {
      best = static_cast<int>(&trial - trials);
      best_cost = cost;
    }
  }
  const Trial& chosen = trials[best];
  out += chosen.out;
  state = chosen.state;
  for (int i = 0; i < count; ++i)
    std::memcpy(shown.cells + chosen.order[i] * pc::kColumns, chosen.rows[i],
                sizeof chosen.rows[i]);
}

}  // namespace

void write_page(const TermCaps& caps, WriterState& state, const Shown& shown,
                const backend::Screen& screen, std::string& out) {
  bool full = !*shown.valid;
  if (full) {
    out += caps.enacs;
    out += caps.sgr0;
    out += caps.full_screen_region;
    out += caps.clear;
    state.attr = WriterState::kReset;
    state.row = state.col = -1;
    for (int row = 0; row < pc::kRows; ++row)
      write_row(caps, state, true, row, screen.cells + row * pc::kColumns,
                shown.cells + row * pc::kColumns, out);
  } else {
    write_changed_rows(caps, state, shown, screen, out);
  }
  leave_acs(caps, state, out);
  *shown.valid = true;

  if (screen.cursor_visible) {
    move_to(caps, state, screen.cursor_row, screen.cursor_col, out);
    if (full || !*shown.cursor_visible) out += caps.cnorm;
  } else if (full || *shown.cursor_visible) {
    out += caps.civis;
  }
  *shown.cursor_visible = screen.cursor_visible;
  *shown.cursor_col = screen.cursor_col;
  *shown.cursor_row = screen.cursor_row;
}

void write_small_notice(const TermCaps& caps, WriterState& state, const Shown& shown, int columns,
                        int rows, std::string& out) {
  char text[96];
  int length =
      std::snprintf(text, sizeof text, "Please make the terminal at least %dx%d (it is %dx%d).",
                    pc::kColumns, pc::kRows, columns, rows);
  out += caps.sgr0;
  out += caps.clear;
  // Wrapped at blanks to the width, a word wider than that cut where it
  // must be, so that the whole notice shows however narrow the terminal.
  int width = columns > 0 ? columns : 1;
  int line_start = 0, lines = 0;
  while (line_start < length && (rows <= 0 || lines < rows)) {
    int end = line_start + width;
    if (end >= length) {
      end = length;
    } else {
      int blank = end;
      while (blank > line_start && text[blank] != ' ') --blank;
      if (blank > line_start) end = blank;
    }
    if (lines++ > 0) out += "\r\n";
    out.append(text + line_start, static_cast<size_t>(end - line_start));
    line_start = end;
    while (line_start < length && text[line_start] == ' ') ++line_start;
  }
  state.attr = WriterState::kReset;
  state.row = state.col = -1;
  *shown.valid = false;  // the page comes back whole
}

void write_stream(const TermCaps& caps, std::string_view cp437_bytes, std::string& out) {
  for (unsigned char b : cp437_bytes) {
    if (b == '\r' || b == '\n' || b == '\b' || b == '\a' || b == '\t') {
      out += static_cast<char>(b);
    } else {
      out += glyph(caps, b);
    }
  }
}

std::unique_ptr<TermCaps> ansi_caps(int colors, bool utf8) {
  auto caps = std::make_unique<TermCaps>();
  caps->colors = colors;
  caps->utf8 = utf8;
  caps->sgr0 = "\x1b[0m";
  caps->bold = "\x1b[1m";
  caps->blink = "\x1b[5m";
  caps->civis = "\x1b[?25l";
  caps->cnorm = "\x1b[?25h";
  caps->clear = "\x1b[H\x1b[2J";
  char buffer[32];
  for (int n = 0; n < 16; ++n) {
    std::snprintf(buffer, sizeof buffer, "\x1b[%dm", n < 8 ? 30 + n : 90 + n - 8);
    caps->setaf[n] = buffer;
  }
  for (int n = 0; n < 8; ++n) {
    std::snprintf(buffer, sizeof buffer, "\x1b[%dm", 40 + n);
    caps->setab[n] = buffer;
  }
  return caps;
}

}  // namespace terminal
