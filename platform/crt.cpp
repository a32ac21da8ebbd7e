// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/crt.h"

#include <cstdio>

#include "platform/backend.h"
#include "platform/pc.h"
#include "platform/pc_internal.h"
#include "platform/session.h"

namespace crt {
namespace {

// The text window, 0-based inclusive corners.
int g_left = 0, g_top = 0, g_right = pc::kColumns - 1, g_bottom = pc::kRows - 1;
// Bits 0 to 3 are the foreground, bits 4 to 6 the background; bit 7 is set through text_color and
// kept by text_background.
uint8_t g_attr = 0x07;
bool g_check_break = true;
uint8_t g_pending_scan = 0;  // second code of an extended key
bool g_scan_pending = false;

// The switch is tested first, so with checking off take_break is not called and a break is not
// consumed here.
void check_break() {
  if (g_check_break && pc::take_break()) {
    pc::IntRegs regs;
    pc::internal::call_vector(0x23, regs);
  }
}

// Rows are copied from the top down, so each is read before it is overwritten. Cells outside the
// window stay as they are, and a window of one row is just blanked.
void scroll_up() {
  uint16_t* page = pc::text_page();
  for (int row = g_top; row < g_bottom; ++row)
    for (int col = g_left; col <= g_right; ++col)
      page[row * pc::kColumns + col] = page[(row + 1) * pc::kColumns + col];
  for (int col = g_left; col <= g_right; ++col)
    page[g_bottom * pc::kColumns + col] = static_cast<uint16_t>(g_attr << 8 | ' ');
}

void put(uint8_t ch) {
  uint8_t col, row;
  pc::get_cursor_pos(col, row);
  int x = col, y = row;
  switch (ch) {
    case 7:
      break;
    case 8:
      if (x > g_left) --x;
      break;
    // A line feed keeps the column; returning to the left edge takes a carriage return as well,
    // which is why writeln sends both.
    case 10:
      if (y >= g_bottom) scroll_up();
      else ++y;
      break;
    case 13:
      x = g_left;
      break;
    default:
      pc::text_page()[y * pc::kColumns + x] = static_cast<uint16_t>(g_attr << 8 | ch);
      // Wrapping happens as soon as the last column is filled, so a character in the bottom right
      // cell scrolls the window at once.
      if (++x > g_right) {
        x = g_left;
        if (y >= g_bottom) scroll_up();
        else ++y;
      }
  }
  pc::set_cursor_pos(static_cast<uint8_t>(x), static_cast<uint8_t>(y));
}

void out(std::string_view text) {
  check_break();
  // Outside page mode the text goes to the backend whole: the window, the attribute and the cursor
  // handling in put play no part.
  if (!session::get().hw.page_mode) {
    backend::get().line_output(text);
    return;
  }
  for (char c : text) put(static_cast<uint8_t>(c));
}

}  // namespace

// A position outside the window is ignored and the cursor stays put. In a window whose left column
// is 11, x = 1 is screen column 10 counted from 0.
void gotoxy(int x, int y) {
  int col = g_left + x - 1, row = g_top + y - 1;
  if (col < g_left || col > g_right || row < g_top || row > g_bottom) return;
  pc::set_cursor_pos(static_cast<uint8_t>(col), static_cast<uint8_t>(row));
}

int wherex() {
  uint8_t col, row;
  pc::get_cursor_pos(col, row);
  return col - g_left + 1;
}

int wherey() {
  uint8_t col, row;
  pc::get_cursor_pos(col, row);
  return row - g_top + 1;
}

// With the attribute at 0x1F, colour 0x0E gives 0x10 | 0x0E = 0x1E: the background survives.
void text_color(uint8_t color) { g_attr = static_cast<uint8_t>((g_attr & 0x70) | (color & 0x8F)); }
void text_background(uint8_t color) {
  g_attr = static_cast<uint8_t>((g_attr & 0x8F) | ((color & 0x07) << 4));
}
uint8_t text_attr() { return g_attr; }
void set_text_attr(uint8_t attr) { g_attr = attr; }

void window(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > pc::kColumns || y2 > pc::kRows || x1 > x2 || y1 > y2) return;
  g_left = x1 - 1;
  g_top = y1 - 1;
  g_right = x2 - 1;
  g_bottom = y2 - 1;
  // The cursor may lie outside the new corners, so it is brought to the window's top left.
  gotoxy(1, 1);
}

void clrscr() {
  uint16_t* page = pc::text_page();
  for (int row = g_top; row <= g_bottom; ++row)
    for (int col = g_left; col <= g_right; ++col)
      page[row * pc::kColumns + col] = static_cast<uint16_t>(g_attr << 8 | ' ');
  gotoxy(1, 1);
}

void write(std::string_view text) { out(text); }
void write(const Str& text) { out(text.view()); }
void write(const char* text) { out(std::string_view(text)); }
void write(char ch) { out(std::string_view(&ch, 1)); }

void write_num(long value) {
  char buf[24];
  int n = std::snprintf(buf, sizeof buf, "%ld", value);
  out(std::string_view(buf, static_cast<size_t>(n)));
}

void writeln(std::string_view text) {
  out(text);
  out("\r\n");
}

// A key of 0x3B00 has no character: this call returns 0 and the next returns 0x3B without reading
// another key.
char read_key() {
  if (g_scan_pending) {
    g_scan_pending = false;
    return static_cast<char>(g_pending_scan);
  }
  uint16_t key = pc::read_key();
  check_break();
  if ((key & 0xFF) == 0) {
    g_pending_scan = static_cast<uint8_t>(key >> 8);
    g_scan_pending = true;
    return 0;
  }
  return static_cast<char>(key & 0xFF);
}

bool key_pressed() {
  // The second half of an extended key counts as a waiting key, so a caller that polls before
  // reading does not leave it behind.
  if (g_scan_pending) return true;
  return pc::key_available();
}

Str read_line() {
  Str line;
  for (;;) {
    uint16_t key = pc::read_key();
    check_break();
    uint8_t ch = static_cast<uint8_t>(key & 0xFF);
    if (ch == 0) continue;  // extended keys take no part in line input
    if (ch == 13) {
      out("\r\n");
      return line;
    }
    if (ch == 8) {
      if (!line.empty()) {
        line.truncate(line.size() - 1);
        // Backspace only moves the cursor, so the character is blanked with a space and the cursor
        // moved back again.
        out("\b \b");
      }
    } else if (ch == 27) {
      while (!line.empty()) {
        line.truncate(line.size() - 1);
        out("\b \b");
      }
    } else if (ch >= 32 && line.size() < 126) {
      line += static_cast<char>(ch);
      out(std::string_view(reinterpret_cast<const char*>(&ch), 1));
    }
  }
}

void delay_ms(unsigned ms) {
  // The page is shown before sleeping, so what was written so far is visible during the delay.
  pc::internal::present(backend::Reason::kDelay);
  backend::get().sleep_ms(static_cast<int>(ms));
}

void set_check_break(bool on) { g_check_break = on; }

}  // namespace crt
