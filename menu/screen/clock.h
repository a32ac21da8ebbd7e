// SPDX-License-Identifier: GPL-2.0-or-later
// The clock and date on the bottom line, drawn by the timer tick while the
// program waits for a key.
#pragma once

#include <cstdint>

#include "platform/pc.h"
#include "platform/str.h"

extern uint8_t TickCount;

void ClockTick(pc::IntRegs& regs);
Str MonthName(int month);
Str DateText(int year, int month, int day);
Str TimeText(int hour, int minute, int second);

// One key with the clock running: ClockTick is installed just for the wait.
// An extended key answers 0; its second code is then read with crt::read_key.
char ReadKeyWithClock();
// A whole key press that only closes a box: both codes of an extended key.
void WaitKeyPressWithClock();
void WaitKeyPress();  // the same without the clock
