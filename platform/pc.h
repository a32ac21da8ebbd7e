// SPDX-License-Identifier: GPL-2.0-or-later
// The PC as the programs see it: the colour text page, the cursor, the BIOS
// keyboard, the timer tick, the interrupt vector table and the equipment word.
#pragma once

#include <cstdint>

namespace pc {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kCells = kColumns * kRows;

// B800:0000, page 0: kCells cells, character in the low byte, attribute high.
// Written directly; shown by the display whenever the program blocks.
uint16_t* text_page();

// INT 10h.
void set_video_mode(uint8_t mode);  // 3: 80x25 colour text; clears the page
void set_cursor_type(uint8_t start_line, uint8_t end_line);  // start bit 5 hides it
void get_cursor_type(uint8_t& start_line, uint8_t& end_line);
void set_cursor_pos(uint8_t col, uint8_t row);  // 0-based
void get_cursor_pos(uint8_t& col, uint8_t& row);
// Teletype output (INT 10h function 0Eh): CR, LF, BS and BEL act, other
// bytes are shown as glyphs; scrolls the page at its bottom.
void teletype(uint8_t ch, uint8_t attr_for_new_lines = 0x07);

// INT 16h. A key is scan code << 8 | character; an extended key has
// character 0. While read_key waits, INT 1Ch is called every tick.
// Ctrl-Break puts the word 0 into the buffer and sets the break flag.
uint16_t read_key();
bool key_available(uint16_t* key = nullptr);
// Waits up to `ms` for a key or Ctrl-Break without taking it: true when one
// is there. No BIOS call does this; a program that polls would otherwise
// wake many times a second for nothing.
bool wait_key_ms(int ms);
// The break flag (INT 1Bh): true once per Ctrl-Break, cleared by reading.
bool take_break();
void raise_break();

// Ticks since midnight at 18.2 Hz, as the BIOS counts them.
uint32_t tick_count();

// INT 11h and the BIOS data area.
uint16_t equipment_word();
uint8_t peek(uint16_t segment, uint16_t offset);  // knows 0040:0010 and 0050:0004

// Interrupt vectors. A handler gets the registers of the interrupt.
struct IntRegs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
  bool carry = false;
};
using IntHandler = void (*)(IntRegs& regs);
IntHandler get_int_vector(uint8_t vector);
void set_int_vector(uint8_t vector, IntHandler handler);

// Shows the page now. Done by itself when the program blocks and ends.
void refresh_display();

// Ends the program with one line on standard error and exit code 1 when the
// display cannot show the page (standard output no terminal, a TERM that
// terminfo has no entry for or whose entry cannot place the cursor), before
// anything is drawn or changed.
void check_display();
// False when the page would reach no screen: the display is the terminal,
// and standard output is a pipe or a file, where it would be escape codes.
bool page_can_show();

}  // namespace pc
