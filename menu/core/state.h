// SPDX-License-Identifier: GPL-2.0-or-later
// The menu program's global state. All of it starts zeroed; start-up fills
// it. Counters and indexes are wider than the 16 bits of the original so
// that a host directory of any size never wraps them; below 65,536 entries
// they behave exactly the same.
#pragma once

#include <cstdint>

#include "platform/pc.h"
#include "platform/str.h"

struct FileEntry {
  Str Name;
  uint32_t Tag[3];  // play-order numbers in slots 1 to 3; 0 = free
  uint8_t Attr;     // search attribute without the archive bit
  int32_t Size;
  FileEntry* Next;
};

extern Str ProgramDir;
extern Str HomeDir;
extern Str BrowseDir;
extern Str FileMask;
extern Str DriveList;
extern Str PlayerOptions;
extern Str PlayerCommand;

extern FileEntry* FileList;
extern uint32_t TopIndex;
extern uint32_t CursorIndex;
extern uint32_t TagCount;

// Entries are allocated one at a time on the run-time heap (run-time error
// 203 when none is left) and all freed by CloseDown.
FileEntry* NewFileEntry();
void DisposeFileEntry(FileEntry* entry);

// Whether the main window's bottom line shows the highlighted entry's host
// name; off until the user asks for it.
extern bool ShowHostName;

extern uint8_t ActiveMenu;  // 0 none, 1 File, 2 Options, 3 Advanced Options
extern pc::IntHandler SavedTickVector;
