// SPDX-License-Identifier: GPL-2.0-or-later
// The cursor keys of the list. They change only CursorIndex and
// TopIndex, and keep TopIndex <= CursorIndex <= TopIndex + 41.
#include "menu/browser/browser.h"
#include "menu/browser/entries.h"

void CursorUp() {
  if (CursorIndex > 0) CursorIndex--;
  if (CursorIndex < TopIndex) TopIndex--;
}

void StepDown(FileEntry* head) {
  if (CursorIndex < LastIndex(head)) CursorIndex++;
  if (CursorIndex - TopIndex == 42) TopIndex++;
}

void CursorDown() {
  StepDown(FileList);
}

void CursorLeft() {
  if (CursorIndex > 20)
    CursorIndex -= 21;
  else
    CursorIndex = 0;
  if (CursorIndex < TopIndex) {
    if (TopIndex > 20)
      TopIndex -= 21;
    else
      TopIndex = 0;
  }
}

void CursorRight() {
  uint32_t last = LastIndex(FileList);
  if (last > 20 && last - 21 >= CursorIndex)
    CursorIndex += 21;
  else
    CursorIndex = last;
  if (CursorIndex - TopIndex >= 42) TopIndex += 21;
}

void CursorPageUp() {
  if (CursorIndex > 41)
    CursorIndex -= 42;
  else
    CursorIndex = 0;
  if (CursorIndex < TopIndex) {
    if (TopIndex > 41)
      TopIndex -= 42;
    else
      TopIndex = 0;
  }
}

void CursorPageDown() {
  uint32_t last = LastIndex(FileList);
  if (last > 41 && last - 42 >= CursorIndex)
    CursorIndex += 42;
  else
    CursorIndex = last;
  if (CursorIndex - TopIndex >= 42) TopIndex += 42;
}

void CursorHome() {
  CursorIndex = 0;
  TopIndex = 0;
}

// The last entry at the foot of the page, unless it is on the page already.
void CursorEnd() {
  CursorIndex = LastIndex(FileList);
  if (CursorIndex - TopIndex >= 42) TopIndex = CursorIndex - 41;
}
