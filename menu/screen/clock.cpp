// SPDX-License-Identifier: GPL-2.0-or-later
#include "menu/screen/clock.h"

#include "menu/core/state.h"
#include "menu/screen/screen.h"
#include "platform/crt.h"
#include "platform/dos.h"

// Draws the date and time on the bottom line while a key is awaited. ReadKeyWithClock hooks
// ClockTick to the timer interrupt for the length of one read, then puts SavedTickVector back,
// which must be set beforehand. TickCount lets nine ticks pass and the tenth draws.
uint8_t TickCount;

namespace {

// The longest texts the two fields can hold; a shorter text blanks the rest,
// so no tail of a longer one is left behind.
constexpr int kDateWidth = 23;
constexpr int kTimeWidth = 9;

const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};

}  // namespace

Str MonthName(int month) { return month >= 1 && month <= 12 ? Str(kMonths[month - 1]) : Str(); }

// The 11th to 13th keep "th" because their tens digit is 1, while 21 gives "21st of ". The longest
// text, such as "30th of September, 2000", has 23 characters.
Str DateText(int year, int month, int day) {
  int tens = (day % 100) / 10, ones = day % 10;
  const char* suffix = "th of ";
  if (tens != 1) {
    if (ones == 1) suffix = "st of ";
    else if (ones == 2) suffix = "nd of ";
    else if (ones == 3) suffix = "rd of ";
  }
  return NumStr(tens * 10 + ones) + suffix + MonthName(month) + ", " + NumStr(year);
}

Str TimeText(int hour, int minute, int second) {
  Str t = NumStr(hour <= 12 ? hour : hour - 12) + ":";
  if (minute < 10) t += '0';
  t += NumStr(minute) + ":";
  if (second < 10) t += '0';
  t += NumStr(second);
  t += hour >= 13 ? 'p' : 'a';
  return t;
}

void ClockTick(pc::IntRegs&) {
  if (TickCount != 9) {
    ++TickCount;
    return;
  }
  TickCount = 0;
  dos::Date date = dos::get_date();
  dos::Time time = dos::get_time();
  // The position counts from the current crt window, so the full screen must be set. Cursor and
  // colours stay changed afterwards; callers set their own again.
  crt::gotoxy(42, 25);
  crt::text_background(7);
  crt::text_color(1);
  Str d = DateText(date.year, date.month, date.day);
  crt::write(d + Spaces(kDateWidth - d.size()));
  crt::gotoxy(70, 25);
  Str t = TimeText(time.hour, time.minute, time.second);
  crt::write(t + Spaces(kTimeWidth - t.size()));
}

char ReadKeyWithClock() {
  pc::set_int_vector(0x1C, ClockTick);
  char key = crt::read_key();
  pc::set_int_vector(0x1C, SavedTickVector);
  return key;
}

void WaitKeyPressWithClock() {
  // An extended key's second code would otherwise answer the next read as a key of its own.
  if (ReadKeyWithClock() == 0) crt::read_key();
}

void WaitKeyPress() {
  if (crt::read_key() == 0) crt::read_key();
}
