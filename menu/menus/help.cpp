// SPDX-License-Identifier: GPL-2.0-or-later
// The help screen that F1 opens over the file list.
#include <cstdint>
#include <string_view>

#include "menu/menus/menus.h"
#include "menu/screen/clock.h"
#include "menu/screen/screen.h"
#include "platform/crt.h"

namespace {

constexpr uint8_t Title = 0, Key = 11, Text = 15, Note = 8;

// A piece with a line number starts that line at column 20 (the title at 35);
// a piece with line 0 goes on where the previous one ended.
struct HelpPiece {
  uint8_t Line;
  uint8_t Color;
  const char* Text;
};

constexpr HelpPiece HelpText[] = {
    {7, Title, "- H E L P -"},
    {8, Key, "ALT"},
    {0, Text, " -    ("},
    {0, Key, "F"},
    {0, Text, ")ile menu"},
    {9, Text, "         ("},
    {0, Key, "O"},
    {0, Text, ")ptions menu"},
    {10, Text, "         ("},
    {0, Key, "A"},
    {0, Text, ")dvanced options menu"},
    {11, Text, "         ("},
    {0, Key, "X"},
    {0, Text, ")it VORK"},
    {12, Text, "-"},
    {0, Key, "F3"},
    {0, Text, " shows/hides the file's host name"},
    {13, Text, "-"},
    {0, Key, "Tab"},
    {0, Text, " activates the menu bar"},
    {14, Text, "-"},
    {0, Key, "Space"},
    {0, Text, " tags a file "},
    {15, Note, " (files can be tagged up to 3 times each."},
    {16, Note, " #'s to the right represent playing order)"},
    {17, Text, "-"},
    {0, Key, "Backspace"},
    {0, Text, " untags a file"},
    {18, Text, "-"},
    {0, Key, "Enter"},
    {0, Text, " plays tagged/highlighted file"},
    {19, Text, "-"},
    {0, Key, "Arrow Keys"},
    {0, Text, "/"},
    {0, Key, "PgUp"},
    {0, Text, "/"},
    {0, Key, "PgDn"},
    {0, Text, "... do as they should"},
};

}  // namespace

void HelpScreen() {
  ScreenCell Saved[705];
  SaveRect(18, 6, 64, 20, Saved, 705);
  DrawWindow(18, 6, 62, 19, 0x3F);
  crt::text_background(3);
  for (const HelpPiece& piece : HelpText) {
    if (piece.Line != 0) crt::gotoxy(piece.Line == 7 ? 35 : 20, piece.Line);
    crt::text_color(piece.Color);
    crt::write(std::string_view(piece.Text));
  }
  WaitKeyPressWithClock();
  RestoreRect(18, 6, 64, 20, Saved, 705);
}
