// SPDX-License-Identifier: GPL-2.0-or-later
#include "menu/core/state.h"

#include <new>

#include "platform/rtl.h"

// Defines the state that the menu's modules share, plus the pair that makes and frees list
// entries.
Str ProgramDir;
Str HomeDir;
Str BrowseDir;
Str FileMask;
Str DriveList;
Str PlayerOptions;
Str PlayerCommand;

FileEntry* FileList;
uint32_t TopIndex;
uint32_t CursorIndex;
uint32_t TagCount;

bool ShowHostName;
uint8_t ActiveMenu;
pc::IntHandler SavedTickVector;

FileEntry* NewFileEntry() { return new (rtl::get_mem(sizeof(FileEntry))) FileEntry{}; }

void DisposeFileEntry(FileEntry* entry) {
  if (!entry) return;
  // Placement new built the entry, so its destructor runs by hand before the memory goes back.
  entry->~FileEntry();
  rtl::free_mem(entry);
}
