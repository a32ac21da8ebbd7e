// SPDX-License-Identifier: GPL-2.0-or-later
// The screen toolkit: framed windows with shadow, the growing opening,
// saving and restoring rectangles, the desktop, the cursor, two texts.
#pragma once

#include <cstdint>

#include "platform/str.h"

using ScreenCell = uint16_t;

extern uint8_t ExplodingWindows;  // 1: windows grow open from their centre

void DrawFrame(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr);
void DrawWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr);
void SaveRect(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, ScreenCell* buffer, int capacity);
void RestoreRect(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, const ScreenCell* buffer,
                 int capacity);
void PaintDesktop();
void HideCursor();
void ShowCursor();
Str Spaces(int n);
Str NumStr(int64_t value);
