// SPDX-License-Identifier: GPL-2.0-or-later
// The one-row input field typed in place of an item's bracketed value.
#include "menu/options/options.h"
#include "menu/screen/clock.h"
#include "menu/screen/screen.h"
#include "platform/crt.h"

// A blank at a 0-based cell of the item's row. An item longer than its line
// went on at the start of the next ones, as console output does, and its
// "]" with it.
static void BlankItemCell(int Col, int Row) {
  Row += Col / 80;
  Col %= 80;
  if (Row > 24) return;
  crt::gotoxy(Col + 1, Row + 1);
  crt::write(' ');
}

static void OpenField(const ValueFieldMember& Member) {
  crt::window(Member.BracketCol + 2, Member.Row + 1, Member.FieldRight + 1, Member.Row + 1);
  crt::gotoxy(1, 1);
  ShowCursor();
  crt::text_color(0);
  crt::text_background(3);
}

static void ShowRefusal(const ValueFieldMember& Member) {
  static ScreenCell Saved[116];
  crt::text_background(4);
  crt::window(1, 1, 80, 25);
  SaveRect(Member.BoxX1, Member.BoxY1, Member.BoxX2 + 2, Member.BoxY2 + 1, Saved, 116);
  DrawWindow(Member.BoxX1, Member.BoxY1, Member.BoxX2, Member.BoxY2, 0x4C);
  crt::gotoxy(Member.BoxX1 + 2, Member.BoxY1 + 2);
  crt::text_color(15);
  crt::write(Member.Message);
  WaitKeyPressWithClock();
  RestoreRect(Member.BoxX1, Member.BoxY1, Member.BoxX2 + 2, Member.BoxY2 + 1, Saved, 116);
}

// Every item label is 18 characters with its "^"; the item text is cut at
// 255, so a value longer than 236 characters pushed its "]" off the text and
// there is none on screen to blank.
constexpr int ItemLabelLength = 18;

void ValueField(const ValueFieldMember& Member) {
  crt::text_color(0);
  crt::text_background(3);
  BlankItemCell(Member.BracketCol, Member.Row);
  int Shown = FieldShownValue(Member).size();
  if (ItemLabelLength + Shown + 1 <= Str::kCapacity)
    BlankItemCell(Member.BracketCol + 1 + Shown, Member.Row);
  OpenField(Member);
  for (;;) {
    Str Line = crt::read_line();
    HideCursor();
    if (ApplyFieldLine(Member, Line) != FieldRefused) break;
    ShowRefusal(Member);
    OpenField(Member);
  }
  crt::window(1, 1, 80, 25);
}
