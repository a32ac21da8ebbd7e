// SPDX-License-Identifier: GPL-2.0-or-later
#include "menu/screen/screen.h"

#include "platform/crt.h"
#include "platform/pc.h"

// Draws windows straight into the text page and saves or restores what lies under them.
// Coordinates count from 0 and include both corners. DrawWindow grows a frame in steps through
// DrawFrame when ExplodingWindows is 1, and otherwise draws it at once at full size. Whoever opens
// a window saves the area first, shadow included, and restores it with the same corners.
uint8_t ExplodingWindows;

namespace {

uint16_t& Cell(int x, int y) { return pc::text_page()[y * pc::kColumns + x]; }

// The high byte of a cell is its colour and stays; the low byte is the character.
void SetChar(int x, int y, uint8_t ch) { Cell(x, y) = static_cast<uint16_t>((Cell(x, y) & 0xFF00) | ch); }

// Shadow cells off the screen are simply not there.
void ClearAttr(int x, int y) {
  if (x < pc::kColumns && y < pc::kRows) Cell(x, y) &= 0x00FF;
}

}  // namespace

void DrawFrame(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr) {
  for (int r = y1; r <= y2; ++r)
    for (int c = x1; c <= x2; ++c) Cell(c, r) = static_cast<uint16_t>(attr << 8);
  SetChar(x1, y1, 0xC9);
  SetChar(x2, y1, 0xBB);
  SetChar(x1, y2, 0xC8);
  SetChar(x2, y2, 0xBC);
  // The shadow takes two columns to the right and one row below, so a saved area must reach x2 + 2
  // and y2 + 1.
  bool shadow = x2 != 79 && y2 != 23;
  for (int c = x1 + 1; c <= x2 - 1; ++c) {
    SetChar(c, y1, 0xCD);
    SetChar(c, y2, 0xCD);
    if (shadow) ClearAttr(c + 1, y2 + 1);
  }
  for (int r = y1 + 1; r <= y2 - 1; ++r) {
    SetChar(x1, r, 0xBA);
    SetChar(x2, r, 0xBA);
    if (shadow) {
      ClearAttr(x2 + 1, r);
      ClearAttr(x2 + 2, r);
    }
  }
  if (shadow) {
    ClearAttr(x2 + 1, y2);
    ClearAttr(x2 + 2, y2);
    ClearAttr(x2 + 1, y2 + 1);
    ClearAttr(x2 + 2, y2 + 1);
  }
}

// The window must be at least 3 by 3, because the edges start one cell from the centre and only
// move outwards. For (8,1)-(60,14) the start is (33,6)-(35,8); the sides need 25 columns at 4 a
// step, so it takes 7 steps.
void DrawWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr) {
  int cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
  int left = cx - 1, right = cx + 1, top = cy - 1, bottom = cy + 1;
  DrawFrame(static_cast<uint8_t>(left), static_cast<uint8_t>(top), static_cast<uint8_t>(right),
            static_cast<uint8_t>(bottom), attr);
  if (ExplodingWindows == 1) {
    do {
      for (int i = 0; i < 4; ++i) {
        if (left > x1) --left;
        if (right < x2) ++right;
      }
      if (top > y1) --top;
      if (bottom < y2) ++bottom;
      crt::delay_ms(30);
      DrawFrame(static_cast<uint8_t>(left), static_cast<uint8_t>(top), static_cast<uint8_t>(right),
                static_cast<uint8_t>(bottom), attr);
    } while (!(left == x1 && right == x2 && top == y1 && bottom == y2));
  }
  // Keys typed while the window opened are thrown away.
  while (crt::key_pressed()) crt::read_key();
  DrawFrame(x1, y1, x2, y2, attr);
}

// The buffer is filled row by row and needs a cell for every position: for (8,1)-(62,15) the last
// index is 14 * 55 + 54 = 824.
void SaveRect(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, ScreenCell* buffer, int) {
  for (int r = y1; r <= y2; ++r)
    for (int c = x1; c <= x2; ++c) buffer[(r - y1) * (x2 - x1 + 1) + (c - x1)] = Cell(c, r);
}

void RestoreRect(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, const ScreenCell* buffer, int) {
  for (int r = y1; r <= y2; ++r)
    for (int c = x1; c <= x2; ++c) Cell(c, r) = buffer[(r - y1) * (x2 - x1 + 1) + (c - x1)];
}

void PaintDesktop() {
  uint16_t* page = pc::text_page();
  for (int i = 0; i < pc::kCells; ++i) page[i] = 0x71B0;
}

void HideCursor() { pc::set_cursor_type(0x20, 0x20); }
void ShowCursor() { pc::set_cursor_type(6, 7); }

Str Spaces(int n) {
  Str s;
  for (int i = 0; i < n; ++i) s += ' ';
  return s;
}

Str NumStr(int64_t value) {
  char digits[24];
  int n = 0;
  // Negating as unsigned also works for the lowest int64_t, which has no positive counterpart.
  uint64_t v = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // The digits come out last one first and are reversed below; the loop runs at least once, so 0
  // gives "0".
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  Str s;
  if (value < 0) s += '-';
  while (n) s += digits[--n];
  return s;
}
