// Inside the browser: the entry allocator and the rules shared by its files.
#pragma once

#include <cstdint>

#include "menu/core/state.h"

// Entries allocated since start-up; a refill that reuses the old entries
// leaves it unchanged.
extern uint32_t EntryAllocations;

FileEntry* NewEntry();
void FreeEntriesAfter(FileEntry* p);
void TrimFileList(FileEntry* p, bool growing);

inline bool IsDriveEntry(const FileEntry& entry) {
  return entry.Name.starts_with("[");
}

// The Down key's move, shared with tagging.
void StepDown(FileEntry* head);
