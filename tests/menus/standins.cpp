// SPDX-License-Identifier: GPL-2.0-or-later
#include "tests/menus/standins.h"

#include <cctype>
#include <cstring>

#include "menu/browser/browser.h"
#include "menu/core/core.h"
#include "menu/core/state.h"
#include "menu/menus/menus.h"
#include "menu/options/options.h"
#include "menu/screen/clock.h"
#include "menu/screen/screen.h"
#include "platform/crt.h"

// The globals the menus read and write.
Str ProgramDir, HomeDir, BrowseDir, FileMask, DriveList, PlayerOptions, PlayerCommand;
FileEntry* FileList;
uint32_t TopIndex, CursorIndex, TagCount;
uint8_t ActiveMenu;
pc::IntHandler SavedTickVector;
uint8_t ExplodingWindows;

namespace {

fake::World g_world;
// One word per cell, row after row, with the character in the low byte and the attribute in the
// high byte.
fake::Page g_page;
// Second code of an extended key, or -1 when none is due. Both key readers share it, so a key
// begun with one can be finished with the other.
int g_pendingScan = -1;
// Window edges are 1-based and inclusive, unlike the cursor below and the page.
int g_winX1 = 1, g_winY1 = 1, g_winX2 = 80, g_winY2 = 25;
int g_col, g_row;  // 0-based, absolute
uint8_t g_attr = 0x07;

uint16_t NextKey() {
  if (g_world.Keys.empty()) {
    // The page is copied before the throw, so LastWait holds the screen at the wait whatever
    // happens afterwards.
    g_world.LastWait = g_page;
    throw fake::ScriptEnded{};
  }
  uint16_t key = g_world.Keys.front();
  g_world.Keys.pop_front();
  return key;
}

std::string Upper(std::string s) {
  // The cast matters because toupper is undefined for negative char values.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Rect(const char* what, int x1, int y1, int x2, int y2, int attr) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "%s %d %d %d %d %02X", what, x1, y1, x2, y2, attr);
  return buf;
}

void Put(int col, int row, uint8_t ch, uint8_t attr) {
  // Cells off the page are dropped. '#' with attribute 0x1F is stored as 0x1F23.
  if (col >= 0 && col < pc::kColumns && row >= 0 && row < pc::kRows)
    g_page[row * pc::kColumns + col] = static_cast<uint16_t>(attr << 8 | ch);
}

void Frame(int x1, int y1, int x2, int y2, uint8_t attr) {
  for (int row = y1; row <= y2; row++)
    for (int col = x1; col <= x2; col++) {
      uint8_t ch = ' ';
      bool edgeX = col == x1 || col == x2, edgeY = row == y1 || row == y2;
      // Corners are tested first, since they lie on both edges. They are drawn as a plain '+',
      // while the sides use the double-line characters.
      if (edgeX && edgeY)
        ch = '+';
      else if (edgeY)
        ch = 0xCD;
      else if (edgeX)
        ch = 0xBA;
      Put(col, row, ch, attr);
    }
}

// A menu in the places of the two option menus: one item, the option
// menus' way of calling the engine, and their neighbours.
void OptionMenuStandIn(uint8_t number, uint8_t x1, uint8_t x2, uint8_t& NextMenu) {
  g_world.Events.push_back("OptionsMenu " + std::to_string(number));
  // Taken before anything is drawn, so it shows what the previous menu left behind.
  g_world.OptionsPages.push_back(g_page);
  NextMenu = 0;
  // Covers the window plus its shadow, two columns and one row. The wider caller, columns 16 to
  // 44, needs 31 x 4 = 124 of the 128 cells.
  ScreenCell saved[(30 + 2) * 4];
  SaveRect(x1, 1, x2 + 2, 4, saved, sizeof saved / sizeof saved[0]);
  DrawWindow(x1, 1, x2, 3, 0x78);
  const Str items[1] = {"^Stand-in"};
  const MenuAction actions[1] = {nullptr};
  char hot[1];
  MenuItem = 0;
  uint8_t sel;
  do {
    // Starts again on the item last used. A value above 252 means the menu was left rather than an
    // item chosen.
    sel = MenuItem;
    PullDownMenu(x1, 1, 12, items, actions, hot, 1, false, sel);
  } while (sel <= 252);
  RestoreRect(x1, 1, x2 + 2, 4, saved, sizeof saved / sizeof saved[0]);
  // The three menus form a ring: Left from 2 gives 1 and from 3 gives 2, Right from 2 gives 3 and
  // from 3 gives 1. Any other way out leaves NextMenu at 0.
  if (sel == MenuLeft) NextMenu = number == 2 ? 1 : 2;
  if (sel == MenuRight) NextMenu = number == 2 ? 3 : 1;
  if (NextMenu != 0) HighlightMenuTitle(NextMenu);
}

}  // namespace

namespace fake {

World& world() {
  return g_world;
}

void Reset() {
  g_world = World();
  // Characters run from 40 to 239 and attributes from 8 to 127, so no cell looks blank. The first
  // cells are 0x0828 and 0x092F, and the pattern repeats after 600 cells, so an area restored a
  // little out of place shows up.
  for (int i = 0; i < pc::kCells; i++)
    g_page[i] = static_cast<uint16_t>(((i * 7) % 200 + 40) | ((i % 120) + 8) << 8);
  g_pendingScan = -1;
  g_winX1 = 1, g_winY1 = 1, g_winX2 = 80, g_winY2 = 25;
  g_col = g_row = 0;
  g_attr = 0x07;
  BrowseDir = "";
  FileMask = "*.*";
  FileList = nullptr;
  TopIndex = CursorIndex = TagCount = 0;
  ActiveMenu = 0;
  ExplodingWindows = 0;
  MenuItem = 0;
}

Page Snapshot() {
  return g_page;
}

uint16_t Cell(const Page& page, int col, int row) {
  return page[row * pc::kColumns + col];
}

std::string Text(const Page& page, int col, int row, int len) {
  std::string s;
  // There is no clipping: a length that passes column 79 runs on into the next row.
  for (int i = 0; i < len; i++) s += static_cast<char>(Cell(page, col + i, row) & 0xFF);
  return s;
}

bool KeyLeftOver() {
  return g_pendingScan >= 0;
}

Ended Run(const std::function<void()>& body) {
  try {
    // Exceptions other than the two caught here pass through to the test.
    body();
  } catch (const ScriptEnded&) {
    return Ended::kWaiting;
  } catch (const QuitCalled&) {
    return Ended::kQuit;
  }
  return Ended::kReturned;
}

}  // namespace fake

uint16_t* pc::text_page() {
  // Hands out the live page, so direct writes by the menus appear in Snapshot and LastWait.
  return g_page.data();
}

// The console, as far as the menus use it.
void crt::gotoxy(int x, int y) {
  // x and y are 1-based within the window, and a position outside it leaves the cursor alone. In a
  // window starting at 20,9, gotoxy(1, 1) gives column 19, row 8.
  if (x < 1 || y < 1 || x > g_winX2 - g_winX1 + 1 || y > g_winY2 - g_winY1 + 1) return;
  g_col = g_winX1 - 1 + x - 1;
  g_row = g_winY1 - 1 + y - 1;
}
void crt::text_color(uint8_t color) {
  // Keeps the background and takes the blink bit from the colour: 0x1F with colour 0x8E becomes
  // 0x9E.
  g_attr = static_cast<uint8_t>((g_attr & 0x70) | (color & 0x8F));
}
void crt::text_background(uint8_t color) {
  // Keeps foreground and blink: 0x07 with background 4 becomes 0x47.
  g_attr = static_cast<uint8_t>((g_attr & 0x8F) | (color & 7) << 4);
}
void crt::window(int x1, int y1, int x2, int y2) {
  g_winX1 = x1, g_winY1 = y1, g_winX2 = x2, g_winY2 = y2;
  g_col = x1 - 1;
  g_row = y1 - 1;
}
void crt::clrscr() {
  for (int row = g_winY1 - 1; row < g_winY2; row++)
    for (int col = g_winX1 - 1; col < g_winX2; col++) Put(col, row, ' ', g_attr);
  g_col = g_winX1 - 1;
  g_row = g_winY1 - 1;
}
void crt::write(char ch) {
  Put(g_col, g_row, static_cast<uint8_t>(ch), g_attr);
  // Past the right edge the cursor wraps within the window, and past the bottom the window alone
  // scrolls up a row. Control characters get no special treatment and are stored as cells.
  if (++g_col > g_winX2 - 1) {
    g_col = g_winX1 - 1;
    if (++g_row > g_winY2 - 1) {
      g_row = g_winY2 - 1;
      for (int row = g_winY1 - 1; row < g_winY2 - 1; row++)
        for (int col = g_winX1 - 1; col < g_winX2; col++)
          g_page[row * 80 + col] = g_page[(row + 1) * 80 + col];
      for (int col = g_winX1 - 1; col < g_winX2; col++) Put(col, g_row, ' ', g_attr);
    }
  }
}
void crt::write(std::string_view text) {
  for (char ch : text) write(ch);
}
void crt::write(const Str& text) {
  write(text.view());
}
char crt::read_key() {
  // An extended key takes two calls: Up, 72 << 8, gives 0 and then 72. The second call takes
  // nothing from the queue and counts as no wait.
  if (g_pendingScan >= 0) {
    char scan = static_cast<char>(g_pendingScan);
    g_pendingScan = -1;
    return scan;
  }
  g_world.PlainWaits++;
  uint16_t key = NextKey();
  if ((key & 0xFF) == 0) g_pendingScan = key >> 8;
  return static_cast<char>(key & 0xFF);
}
Str crt::read_line() {
  // Logged before the queue is checked, so the field's window and colour are recorded even when
  // the script ends at this wait.
  g_world.Events.push_back(Rect("read_line", g_winX1, g_winY1, g_winX2, g_winY2, g_attr));
  if (g_world.Lines.empty()) {
    g_world.LastWait = g_page;
    throw fake::ScriptEnded{};
  }
  std::string line = g_world.Lines.front();
  g_world.Lines.pop_front();
  write(std::string_view(line));
  return Str(line);
}

// The clock's key waits.
char ReadKeyWithClock() {
  if (g_pendingScan >= 0) return crt::read_key();
  g_world.ClockWaits++;
  uint16_t key = NextKey();
  if ((key & 0xFF) == 0) g_pendingScan = key >> 8;
  return static_cast<char>(key & 0xFF);
}
void WaitKeyPressWithClock() {
  g_world.ClockWaits++;
  // Drops a half-read key, then takes a whole key word, so an extended key leaves no second code
  // behind.
  g_pendingScan = -1;
  NextKey();
}

// The screen toolkit: a frame, an interior and a two-column shadow.
void DrawWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr) {
  g_world.Events.push_back(Rect("DrawWindow", x1, y1, x2, y2, attr));
  Frame(x1, y1, x2, y2, attr);
  // The shadow is the window moved two columns right and one row down, less the window itself.
  // Characters stay and their attribute becomes 0x08. For columns 7 to 30 and rows 1 to 3 it
  // covers columns 31 and 32 from row 2, and columns 9 to 32 of row 4.
  for (int row = y1 + 1; row <= y2 + 1; row++)
    for (int col = x1 + 2; col <= x2 + 2; col++)
      if ((row > y2 || col > x2) && row < pc::kRows && col < pc::kColumns) {
        uint16_t& cell = g_page[row * pc::kColumns + col];
        cell = static_cast<uint16_t>(0x0800 | (cell & 0xFF));
      }
}
void DrawFrame(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr) {
  g_world.Events.push_back(Rect("DrawFrame", x1, y1, x2, y2, attr));
  Frame(x1, y1, x2, y2, attr);
}
void SaveRect(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, ScreenCell* buffer, int capacity) {
  int n = 0;
  for (int row = y1; row <= y2; row++)
    for (int col = x1; col <= x2; col++, n++)
      if (n < capacity) buffer[n] = g_page[row * pc::kColumns + col];
  // Cells beyond the capacity are counted but not stored, so a buffer that is too small sets a
  // flag instead of corrupting memory.
  if (n > capacity) g_world.BufferOverrun = true;
}
void RestoreRect(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, const ScreenCell* buffer,
                 int capacity) {
  // The buffer holds no dimensions, so the rectangle must be the one given to SaveRect.
  int n = 0;
  for (int row = y1; row <= y2; row++)
    for (int col = x1; col <= x2; col++, n++)
      if (n < capacity) g_page[row * pc::kColumns + col] = buffer[n];
  if (n > capacity) g_world.BufferOverrun = true;
}
void HideCursor() {
  g_world.CursorShown = false;
}
void ShowCursor() {
  g_world.CursorShown = true;
}
Str Spaces(int n) {
  Str s;
  for (int i = 0; i < n; i++) s += ' ';
  return s;
}

// The browser: the list paints over the whole main window.
void RebuildFileList(FileEntry*) {
  g_world.Events.push_back("RebuildFileList " + std::string(BrowseDir.view()) + " " +
                           std::string(FileMask.view()));
}
void DrawFileList(FileEntry*) {
  g_world.Events.push_back("DrawFileList");
  // Paints over open menus too, all but the top and bottom rows, so a test can see whether a menu
  // was drawn again after the list.
  for (int row = 1; row <= 23; row++)
    for (int col = 0; col < 80; col++) Put(col, row, '#', 0x1F);
}

bool DirExists(const Str& path) {
  std::string p(path.view());
  g_world.Events.push_back("DirExists " + p);
  // The lookup ignores the case of the path, provided that Dirs holds upper-case names. The event
  // keeps the path as passed.
  return g_world.Dirs.count(Upper(p)) > 0;
}
void QuitCommand() {
  g_world.Events.push_back("QuitCommand");
  // Control does not return to the menu; Run reports kQuit.
  throw fake::QuitCalled{};
}

void OptionsMenu(uint8_t& NextMenu) {
  OptionMenuStandIn(2, 7, 30, NextMenu);
}
void AdvancedOptionsMenu(uint8_t& NextMenu) {
  OptionMenuStandIn(3, 16, 44, NextMenu);
}
