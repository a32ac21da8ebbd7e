// SPDX-License-Identifier: GPL-2.0-or-later
// The DOS session: the state that every process of one session shares, as
// DOS and the PC keep it for all programs. The first program of ours started
// from a host shell makes it; every program it starts maps the same memory.
// Processes of a session run one at a time (a parent waits in EXEC), so the
// state needs no locks.
#pragma once

#include <termios.h>

#include <climits>
#include <cstdint>

#include "platform/pc.h"

namespace session {

constexpr int kDrives = 26;
// Host directories of mounts and of the programs; longer ones are refused.
constexpr int kHostPathMax = 1024;
constexpr int kDosDirMax = 256;  // a current directory without drive, NUL included
constexpr int kEnvironmentSize = 32768;  // as large as DOS lets it grow

struct Drive {
  bool mounted;
  char host_root[kHostPathMax];  // absolute, no trailing slash except "/"
  char label[12];                // volume label, empty for none
  char current_dir[kDosDirMax];  // e.g. "MODS\NEW", empty for the root
};

struct Hardware {
  uint16_t page[pc::kCells];
  uint8_t cursor_col, cursor_row;
  uint8_t cursor_start, cursor_end;
  bool page_mode;          // a video mode has been set in this session
  uint16_t equipment;
  uint8_t bios_0504;       // 0050:0004: the single diskette drive acts as B:
  // What the terminal shows, so that the next program writes only changes.
  uint16_t shown[pc::kCells];
  bool shown_valid;
  uint8_t shown_cursor_col, shown_cursor_row;
  bool shown_cursor_visible;
  // The user's terminal modes, taken once, when a program of the session
  // first sets its own; every program gives these back, so one that died
  // unrestored never becomes the next one's "original".
  bool user_modes_saved;
  termios user_modes;
  // Raw mode, colours or a hidden cursor are in force, and the bytes that
  // end colours and show the cursor: whoever ends last writes them.
  bool terminal_taken;
  uint8_t give_back_length;
  char give_back[64];
};

struct Kernel {
  uint8_t current_drive;
  bool break_check;  // DOS's Ctrl-Break checking (function 33h)
  int32_t last_started_pid;  // the last program of ours that started, for EXEC
  Drive drives[kDrives];
  char environment[kEnvironmentSize];  // DOS block: strings, then an empty one
  char programs_host_dir[kHostPathMax];
  char programs_dos_dir[kDosDirMax + 3];  // e.g. "C:\USR\LIB\VORK"
};

// Scripted-key runs (headless): where the script has got to, across processes.
struct Script {
  uint32_t position;
  int64_t virtual_ms;  // the virtual clock, shared so that time runs on
  int64_t wait_left_ms;
};

struct State {
  uint32_t magic;
  uint32_t size;
  Hardware hw;
  Kernel dos;
  Script script;
};

// The session of this process; made or joined on first use.
State& get();
// At the end of the program that made the session: what the session made
// for itself alone (a private programs directory of a fresh name) goes.
void end();
// The session if this process has one yet, without making it.
State* existing();
// True when this process made the session (it was started from a host shell).
bool is_first();
// The environment variable a child needs to join, "VORK_SESSION=<fd>".
const char* join_variable();
// Puts the terminal back as the user had it, if a program of the session
// left it taken. Async-signal-safe: signal handlers and a parent whose child
// died call it.
void give_back_terminal();

// For tests that run in one process: forget the session and make a new one
// from the environment as it is now.
void reset_for_tests();

}  // namespace session
