// SPDX-License-Identifier: GPL-2.0-or-later
// The chain from one open menu to its neighbours, and the menu-bar mode.
#include <cstdint>

#include "menu/core/state.h"
#include "menu/menus/menus.h"
#include "menu/options/options.h"
#include "menu/screen/clock.h"
#include "platform/crt.h"

namespace {

// Each menu procedure leaves 0 or the number of the neighbour to open next.
void RunMenuProcedure(uint8_t& m) {
  switch (m) {
    case 1:
      FileMenu(m);
      break;
    case 2:
      OptionsMenu(m);
      break;
    case 3:
      AdvancedOptionsMenu(m);
      break;
    default:
      m = 0;
      break;
  }
}

}  // namespace

// ActiveMenu is each menu procedure's NextMenu: it holds the menu to open
// next and is 0 again when the chain ends.
void RunMenuChain(uint8_t m) {
  ActiveMenu = m;
  do {
    HighlightMenuTitle(ActiveMenu);
    RunMenuProcedure(ActiveMenu);
  } while (ActiveMenu != 0);
  HighlightMenuTitle(0);
}

void RunMenuBar() {
  uint8_t selection = 1;
  ActiveMenu = 0;
  char key;
  do {
    HighlightMenuTitle(selection);
    key = ReadKeyWithClock();
    if (key == 0) {
      char code = crt::read_key();
      if (code == 77) {
        selection = selection == 3 ? 1 : selection + 1;
      } else if (code == 75) {
        selection = selection == 1 ? 3 : selection - 1;
      } else if (code == 80) {
        key = 13;
      } else {
        key = code;
      }
    }
    HighlightMenuTitle(selection);
    // The chain lights the title lit already and clears the bar as the mode's
    // end does; no key is read in between, so the repeats never show.
    if (key == 13) RunMenuChain(selection);
  } while (key != 13 && key != 27 && key != 9);
  HighlightMenuTitle(0);
}
