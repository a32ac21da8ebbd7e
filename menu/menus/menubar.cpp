// SPDX-License-Identifier: GPL-2.0-or-later
// The menu bar on the top row and the status line on the bottom row.
#include <cstdint>
#include <string_view>

#include "menu/menus/menus.h"
#include "platform/crt.h"
#include "platform/pc.h"

namespace {

// Paints the top and bottom rows of the text screen, mixing direct writes to page cells, which
// count from 0, with crt calls, which count from 1. A cell holds its attribute in the high byte
// and its character in the low byte, so the highlight can recolour a title without rewriting the
// letters.
constexpr char CreditText[] = "(C) 1995 by the VORK team";
static_assert(sizeof(CreditText) - 1 == 25, "the credit fills its field");

struct EmblemCell {
  uint8_t Ch;
  uint8_t Attr;
};

constexpr EmblemCell Emblem[10] = {
    {0xC4, 0x70}, {0xCD, 0x78}, {0xFE, 0x7F}, {'V', 0x7A},  {'O', 0x79},
    {'R', 0x7E},  {'K', 0x79},  {0xFE, 0x7F}, {0xCD, 0x78}, {0xC4, 0x70},
};

struct MenuTitle {
  uint8_t First;  // column of the initial letter
  uint8_t Last;
};

// Columns count from 0, one less than the x given to WriteTitle: "File" is written at 3 and fills
// 2 to 5.
constexpr MenuTitle Titles[3] = {{2, 5}, {8, 14}, {17, 32}};

void WriteTitle(int x, const char* initial, const char* rest) {
  crt::gotoxy(x, 1);
  crt::text_color(9);
  crt::write(std::string_view(initial));
  crt::text_color(0);
  crt::write(std::string_view(rest));
}

}  // namespace

void DrawMenuBar() {
  uint16_t* page = pc::text_page();
  crt::text_color(0);
  crt::text_background(7);
  for (int col = 0; col < pc::kColumns; col++) page[col] = 0x7120;
  WriteTitle(3, "F", "ile");
  WriteTitle(9, "O", "ptions");
  WriteTitle(18, "A", "dvanced Options");
}

void DrawStatusLine() {
  uint16_t* row = pc::text_page() + 24 * pc::kColumns;
  // Blanks the characters but keeps the attributes already on the row.
  for (int col = 0; col < pc::kColumns; col++) row[col] &= 0xFF00;
  for (int col = 0; col < 10; col++) row[col] = Emblem[col].Attr << 8 | Emblem[col].Ch;
  crt::gotoxy(12, 25);
  crt::text_color(8);
  crt::text_background(7);
  crt::write(std::string_view(CreditText));
}

void HighlightMenuTitle(uint8_t n) {
  uint16_t* page = pc::text_page();
  for (int title = 0; title < 3; title++) {
    // Titles are numbered from 1, so n = 0 matches none and puts all three back to their unlit
    // colours.
    bool lit = n == title + 1;
    for (int col = Titles[title].First; col <= Titles[title].Last; col++) {
      // The unlit pair repeats WriteTitle's colours: 9 on 7 for the initial, 0 on 7 for the rest.
      uint8_t attr = lit ? 0x03 : (col == Titles[title].First ? 0x79 : 0x70);
      page[col] = attr << 8 | (page[col] & 0x00FF);
    }
  }
}
