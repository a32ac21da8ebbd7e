// SPDX-License-Identifier: GPL-2.0-or-later
// The pull-down menu engine shared by the three menus.
#include <cstdint>

#include "menu/menus/menus.h"
#include "menu/screen/clock.h"
#include "menu/screen/screen.h"
#include "platform/crt.h"

// Runs one open pull-down: it draws the items, reads a key, then moves the highlight, runs an
// action or leaves with a code in Sel. MenuItem is the highlight, counted from 0, and DrawMenuItem
// reads it to pick the background. The item texts are taken once on entry, so a setting changed by
// an action shows its new text only on the next call.
uint8_t MenuItem;

namespace {

constexpr int MaxMenuItems = 23;  // rows between the borders of a full-height menu

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char UpCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

bool HotKeyMatches(char hot, char key) {
  if (hot == '\0') return false;
  if (IsLetter(hot)) return UpCase(hot) == UpCase(key);
  return hot == key;
}

// Writes one item line and answers its hot character.
char DrawMenuItem(uint8_t X, uint8_t Y, uint8_t Width, const Str& Text, int i) {
  char hot = '\0';
  bool hotNext = false;
  crt::gotoxy(X + 3, Y + 2 + i);
  crt::text_color(0);
  crt::text_background(i == MenuItem ? 3 : 7);
  for (int k = 0; k < Text.size(); k++) {
    char c = Text[k];
    // The '^' itself is not written; it makes the next character the hot one, so "E^xeunt" answers
    // 'x'.
    if (hotNext) {
      hot = c;
      hotNext = false;
      crt::text_color(11);
      crt::write(c);
    } else if (c == '^') {
      hotNext = true;
    } else {
      crt::text_color(0);
      crt::write(c);
    }
  }
  // The size counts the '^' too: "^File mask" with Width 18 gives 9 characters and 8 spaces.
  if (Width > Text.size()) crt::write(Spaces(Width - Text.size()));
  return hot;
}

}  // namespace

void PullDownMenu(uint8_t X, uint8_t Y, uint8_t Width, const Str* Items, const MenuAction* Actions,
                  char* HotKeys, int Count, bool StayOpen, uint8_t& Sel) {
  (void)HotKeys;  // the engine finds the hot characters itself, into its own copy
  if (Count > MaxMenuItems) Count = MaxMenuItems;
  if (Count <= 0) {
    // With no items n would be -1, so the menu ends as it does on Esc.
    Sel = MenuClosed;
    return;
  }
  Str MenuText[MaxMenuItems];
  MenuAction MenuActions[MaxMenuItems];
  char MenuHotKeys[MaxMenuItems];
  for (int i = 0; i < Count; i++) {
    MenuText[i] = Items[i];
    MenuActions[i] = Actions[i];
    MenuHotKeys[i] = '\0';
  }
  const int n = Count - 1;
  MenuItem = Sel;
  bool enterPending = false;

  for (;;) {
    for (int i = 0; i <= n; i++) MenuHotKeys[i] = DrawMenuItem(X, Y, Width, MenuText[i], i);

    char key;
    if (enterPending) {
      key = 13;
      enterPending = false;
    } else {
      key = ReadKeyWithClock();
    }

    if (key == 0) {
      char code = crt::read_key();
      if (code == 72) {
        MenuItem = MenuItem == 0 ? n : MenuItem - 1;
      } else if (code == 80) {
        // The >= also brings a highlight lying past the last item back to the first.
        MenuItem = MenuItem >= n ? 0 : MenuItem + 1;
      } else if (code == 75) {
        Sel = MenuLeft;
        return;
      } else if (code == 77) {
        Sel = MenuRight;
        return;
      }
    } else if (key == 13 || key == 32) {
      // A highlight left past the items by an owner with fewer items runs nothing.
      if (MenuItem <= n && MenuActions[MenuItem] != nullptr) MenuActions[MenuItem]();
    } else if (key == 27 || key == 9) {
      Sel = MenuClosed;
      return;
    } else {
      for (int i = 0; i <= n; i++) {
        if (HotKeyMatches(MenuHotKeys[i], key)) {
          MenuItem = i;
          // The next pass redraws with the highlight on this item and then acts as if Enter had
          // been pressed, so the choice shows before its action runs.
          enterPending = true;
          break;
        }
      }
    }

    // Without StayOpen one key ends the call, an arrow included, and Sel takes the highlight. A
    // hot key gets one more pass, or its action would not run.
    if (!StayOpen && !enterPending) {
      Sel = MenuItem;
      return;
    }
  }
}
