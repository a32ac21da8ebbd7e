// SPDX-License-Identifier: GPL-2.0-or-later
// Random key sequences in the two option menus of the real program, from a
// random hand-written option line. Every run must end in a key wait or a
// normal exit, with the screen outside the menus as it was, the cursor only
// in a field, and a configuration that the menus could have written.
//
// The program's play list and batch file go to the run's own directory
// (VORK_PROGRAMS), so that a key that reaches the list and starts a play
// writes nothing into the build, and nothing outlives the run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/start_token.h"
#include "tests/support/headless.h"

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& keys, const std::string& line) {
  std::fprintf(stderr, "menu fuzz: %s\n  line '%s'\n  keys %s\n", what.c_str(), line.c_str(),
               keys.c_str());
  std::abort();
}

const char* const kTokens[] = {"Up",
                               "Down",
                               "Enter",
                               "Enter",
                               "Space",
                               "Backspace",
                               "Esc",
                               "Tab",
                               "Home",
                               "F1",
                               "p",
                               "i",
                               "b",
                               "d",
                               "s",
                               "q",
                               "v",
                               "e",
                               "l",
                               "r",
                               "n",
                               "c",
                               "m",
                               "8",
                               "x",
                               "t",
                               "w",
                               "P",
                               "X",
                               "0",
                               "1",
                               "5",
                               "9",
                               "$",
                               "-",
                               "a",
                               "\"4000\"",
                               "\"60000\"",
                               "\"999\"",
                               "\"$3E7\"",
                               "\"100\"",
                               "\"12a\"",
                               "\"dmp\"",
                               "\"c:\\players\\dmp.exe\"",
                               "\"C:\\TOOLS\\PLAY.EXE\"",
                               "\"0123456789012345678901234567890123456789\""};

const char kLineBytes[] = " -SIPDCQAFLOZM8TNEGBX0123456789$as^";

// Where a visible cursor may stand: the fields' cells.
bool InAField(int col, int row) {
  return ((row == 2 || row == 8) && col >= 27 && col <= 37) ||
         (row == 13 && col >= 27 && col <= 58) ||
         ((row == 4 || row == 5) && col >= 36 && col <= 46);
}

// The labels as drawn, up to their "[".
const char* const kOptionsLabels[12] = {"Playback rate   ", "IRQ             ", "Base Port       ",
                                        "DMA Channel     ", "Sound Device    ", "Quality mode    ",
                                        "Volume          ", "Digital Effect# ", "Looping         ",
                                        "Random order    ", "Screen rows     ", "Command line    "};
const char* const kAdvancedLabels[10] = {"Mono mode       ", "8-bit mode      ", "Buffer size     ",
                                         "Panning         ", "Extended tempos ", "DMA mode (GUS)  ",
                                         "GUS timer (GUS) ", "Use EMS         ", "Screen output   ",
                                         "Windows will be "};

// The top corners only: a long item may run over the bottom border.
bool HasTopCorners(const vt::Frame& f, int x1, int y1, int x2, int attr) {
  return f.ch(x1, y1) == 0xC9 && f.attr(x1, y1) == attr && f.ch(x2, y1) == 0xBB &&
         f.attr(x2, y1) == attr;
}

// A menu waiting for a key shows every label with its "[" and one
// highlighted item.
std::string CheckOpenMenu(const vt::Frame& f, int col, const char* const* labels, int count) {
  int highlighted = 0;
  for (int i = 0; i < count; ++i) {
    int row = 2 + i;
    if (f.text(col, row, 16) != labels[i]) return "item " + std::to_string(i) + " label";
    if (f.ch(col + 16, row) != '[') return "item " + std::to_string(i) + " bracket";
    highlighted += (f.attr(col + 1, row) >> 4) == 3;
  }
  return highlighted == 1 ? "" : std::to_string(highlighted) + " items highlighted";
}

std::string ConfigLine(const std::string& text, int n) {
  size_t start = 0;
  for (int i = 1; i < n; ++i) {
    start = text.find("\r\n", start);
    if (start == std::string::npos) return "";
    start += 2;
  }
  size_t end = text.find("\r\n", start);
  return end == std::string::npos ? "" : text.substr(start, end - start);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t pos = 0;
  auto next = [&]() -> uint8_t { return pos < size ? data[pos++] : 0; };
  std::string line;
  for (int n = next() % 48; n > 0; --n) line += kLineBytes[next() % (sizeof kLineBytes - 1)];
  // Left and Right come only right after a menu opens, where they move to
  // the other option menu (or, in a field, do nothing); later they could
  // lead to the File menu, which is not under test here.
  auto open = [](uint8_t b) {
    std::string k = (b & 1) ? " Alt-A" : " Alt-O";
    if (b & 2) k += (b & 1) ? " Left" : " Right";
    return k;
  };
  std::string keys = open(next()).substr(1);
  for (int n = 0; n < 40 && pos < size; ++n) {
    uint8_t b = next();
    std::string token = kTokens[b % (sizeof kTokens / sizeof kTokens[0])];
    keys += " " + token;
    // After a close the list has the keys: open a menu again at once.
    if (token == "Esc" || token == "Tab") keys += open(next());
  }

  vt::TempTree home;
  home.file("VORK.CFG", "C:\\\r\n" + line + "\r\nDMP.EXE\r\n0\r\n");
  vt::Options o;
  o.args = {std::string(StartToken)};
  o.keys = keys;
  o.cwd = home.path();
  o.env = {{"VORK_PROGRAMS", home.path()}};
  vt::Result run = vt::RunHeadless(o);

  if (!run.script_ended && run.exit_code != 1 && run.exit_code != 3)
    Fail("ended with code " + std::to_string(run.exit_code) + ": " + run.stderr_text, keys, line);
  if (!run.script_ended) {
    if (!run.tick_vector_restored) Fail("tick vector left changed", keys, line);
    std::string cfg = home.read("VORK.CFG");
    std::string command = ConfigLine(cfg, 3), windows = ConfigLine(cfg, 4);
    if (ConfigLine(cfg, 2).size() > 255) Fail("option line longer than 255", keys, line);
    if (command.find("DMP") == std::string::npos) Fail("command without DMP saved", keys, line);
    for (char ch : command)
      if (ch >= 'a' && ch <= 'z') Fail("command saved in small letters", keys, line);
    if (windows != "0" && windows != "1") Fail("window style " + windows, keys, line);
    return 0;
  }

  // The first key wait is the list before any menu opened.
  const vt::Frame* base = nullptr;
  for (const vt::Frame& f : run.frames)
    if (f.reason == 'K') {
      base = &f;
      break;
    }
  if (!base) Fail("no key wait", keys, line);
  const vt::Frame& last = run.last();
  // The menus and their boxes stay within rows 1 to 15 (long items wrap no
  // further); the bar and the status line keep their characters.
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col) {
      bool free = row >= 1 && row <= 15;
      if (!free && row != 0 && row != 24 && last.cell(col, row) != base->cell(col, row))
        Fail("cell changed outside the menus at " + std::to_string(col) + "," + std::to_string(row),
             keys, line);
      if ((row == 0 || row == 24) && last.ch(col, row) != base->ch(col, row))
        Fail("menu bar or status line changed at column " + std::to_string(col), keys, line);
      if (last.attr(col, row) & 0x80) Fail("blinking cell", keys, line);
    }
  if (last.cursor_visible && !InAField(last.cursor_col, last.cursor_row))
    Fail("cursor visible at " + std::to_string(last.cursor_col) + "," +
             std::to_string(last.cursor_row),
         keys, line);
  bool box = last.attr(23, 7) == 0x4C || last.attr(26, 10) == 0x4C;
  if (!last.cursor_visible && !box) {
    std::string wrong;
    if (HasTopCorners(last, 8, 1, 60, 0x78))
      wrong = CheckOpenMenu(last, 10, kOptionsLabels, 12);
    else if (HasTopCorners(last, 17, 1, 59, 0x78))
      wrong = CheckOpenMenu(last, 19, kAdvancedLabels, 10);
    else
      wrong = "a key wait with no menu open";
    if (!wrong.empty()) Fail("menu: " + wrong, keys, line);
  }
  return 0;
}
