// SPDX-License-Identifier: GPL-2.0-or-later
// The console routines of the run-time environment: cursor placement,
// colours, the text window, writing, reading keys, line input, delays and
// the Ctrl-Break check. Positions are 1-based and relative to the window.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/str.h"

namespace crt {

void gotoxy(int x, int y);
int wherex();
int wherey();
void text_color(uint8_t color);       // foreground 0..15
void text_background(uint8_t color);  // background 0..7
uint8_t text_attr();
void set_text_attr(uint8_t attr);
void window(int x1, int y1, int x2, int y2);  // absolute 1-based corners
void clrscr();

// Console output: wraps at the window's right edge and scrolls at its
// bottom; CR, LF, BS and BEL act, every other byte is shown as its glyph.
void write(std::string_view text);
void write(const Str& text);
void write(const char* text);
void write(char ch);
void write_num(long value);
void writeln(std::string_view text = {});

// One key: a character, or 0 and then the scan code on the next call.
char read_key();
bool key_pressed();

// Line input with echo at the cursor: Backspace removes the last
// character, Esc all of them, Enter ends; at most 126 characters.
Str read_line();

void delay_ms(unsigned ms);

// On (the default) a Ctrl-Break ends the program with code 255 at the next
// key read, line input or console write.
void set_check_break(bool on);

}  // namespace crt
