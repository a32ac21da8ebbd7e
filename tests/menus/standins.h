// SPDX-License-Identifier: GPL-2.0-or-later
// In-process stand-ins for everything the menus meet outside their own
// files: the text page, the console, the screen toolkit, the clock's key
// waits, the browser's list and the core. Keys and typed lines come from
// queues; when a queue runs dry the wait throws ScriptEnded with the page as
// it was at that wait, so a test can look at the screen a user would see.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/pc.h"

namespace fake {

using Page = std::array<uint16_t, pc::kCells>;

struct ScriptEnded {};
struct QuitCalled {};

// BIOS key words.
constexpr uint16_t Ch(char c) {
  return static_cast<uint8_t>(c);
}
constexpr uint16_t Ext(uint8_t scan) {
  return static_cast<uint16_t>(scan << 8);
}
constexpr uint16_t kEnter = 13, kEsc = 27, kTab = 9, kSpace = 32, kBackspace = 8;
constexpr uint16_t kUp = 72 << 8, kDown = 80 << 8, kLeft = 75 << 8, kRight = 77 << 8;
constexpr uint16_t kF1 = 59 << 8, kF9 = 67 << 8, kHome = 71 << 8, kPgDn = 81 << 8;
constexpr uint16_t kAltX = 45 << 8, kEnd = 79 << 8;

struct World {
  std::deque<uint16_t> Keys;
  std::deque<std::string> Lines;    // what read_line gives, one per call
  std::set<std::string> Dirs;       // what DirExists accepts (upper case)
  std::vector<std::string> Events;  // what the stand-ins were asked to do
  std::vector<Page> OptionsPages;   // the page as each option menu opened
  Page LastWait{};                  // the page at the wait where the keys ran out
  int ClockWaits = 0;               // key reads with the clock installed
  int PlainWaits = 0;               // key reads without it
  bool BufferOverrun = false;       // a rectangle bigger than its buffer
  bool CursorShown = false;
};

World& world();
// A fresh world and page: the page filled with a pattern of distinct cells.
void Reset();
Page Snapshot();
uint16_t Cell(const Page& page, int col, int row);
std::string Text(const Page& page, int col, int row, int len);
bool KeyLeftOver();  // the second code of an extended key still unread
inline uint8_t Attr(const Page& page, int col, int row) {
  return Cell(page, col, row) >> 8;
}

// How a run of the code under test ended: it returned, it waited for more
// keys than the script had (LastWait holds that screen), or it quit.
enum class Ended { kReturned, kWaiting, kQuit };
Ended Run(const std::function<void()>& body);

}  // namespace fake
