#include "platform/terminal/screen_writer.h"

#include <cstdio>

#include "platform/terminal/cp437.h"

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
  if (to.bold && !from.bold) out += caps.bold;
  if (to.blink && !from.blink) out += caps.blink;
  if (to.fg != from.fg) out += caps.setaf[to.fg];
  if (to.bg != from.bg) out += caps.setab[to.bg];
  state.attr = attr;
}

void move_to(const TermCaps& caps, WriterState& state, int row, int col, std::string& out) {
  if (state.row == row && state.col == col) return;
  out += caps.cup[row][col];
  state.row = row;
  state.col = col;
}

void put_cell(const TermCaps& caps, WriterState& state, uint16_t cell, std::string& out) {
  set_attr(caps, state, cell >> 8, out);
  out += glyph(caps, static_cast<uint8_t>(cell));
  // After the last column the terminal waits to wrap; where the cursor then
  // stands differs between terminals.
  if (++state.col >= pc::kColumns) state.row = state.col = -1;
}

}  // namespace

std::string_view glyph(const TermCaps& caps, uint8_t code) {
  if (caps.utf8) return cp437_utf8(code);
  static const auto table = [] {
    struct {
      char c[256];
    } t;
    for (int i = 0; i < 256; ++i) t.c[i] = cp437_ascii(static_cast<uint8_t>(i));
    return t;
  }();
  return std::string_view(&table.c[code], 1);
}

void write_page(const TermCaps& caps, WriterState& state, const Shown& shown,
                const backend::Screen& screen, std::string& out) {
  bool full = !*shown.valid;
  if (full) {
    out += caps.sgr0;
    out += caps.clear;
    state.attr = WriterState::kReset;
    state.row = state.col = -1;
  }
  for (int row = 0; row < pc::kRows; ++row) {
    const uint16_t* cells = screen.cells + row * pc::kColumns;
    uint16_t* was = shown.cells + row * pc::kColumns;
    for (int col = 0; col < pc::kColumns; ++col) {
      if (!full && cells[col] == was[col]) continue;
      if (state.row == row && state.col >= 0 && state.col < col) {
        // A short run of unchanged cells in the current colour costs less
        // written again than a cursor move.
        size_t cost = 0;
        bool same_attr = true;
        for (int c = state.col; c < col && same_attr; ++c) {
          same_attr = (cells[c] >> 8) == state.attr;
          cost += glyph(caps, static_cast<uint8_t>(cells[c])).size();
        }
        if (same_attr && cost < caps.cup[row][col].size()) {
          for (int c = state.col; c < col; ++c) out += glyph(caps, static_cast<uint8_t>(cells[c]));
          state.col = col;
        }
      }
      move_to(caps, state, row, col, out);
      put_cell(caps, state, cells[col], out);
      was[col] = cells[col];
    }
  }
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
  for (int row = 0; row < pc::kRows; ++row) {
    for (int col = 0; col < pc::kColumns; ++col) {
      std::snprintf(buffer, sizeof buffer, "\x1b[%d;%dH", row + 1, col + 1);
      caps->cup[row][col] = buffer;
    }
  }
  return caps;
}

}  // namespace terminal
