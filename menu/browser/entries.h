// SPDX-License-Identifier: GPL-2.0-or-later
// Inside the browser: the entry allocator and the rules shared by its files.
#pragma once

#include <cstdint>

#include "menu/core/state.h"

// Entries allocated since start-up; a refill that reuses the old entries
// leaves it unchanged.
extern uint32_t EntryAllocations;

FileEntry* NewEntry();
// The sum of the listed sizes never grows past what the status text's 35
// columns can show beside the largest count: 999,999,999 Meg.
constexpr int64_t kMaxListedBytes = 999999999999999;
// Notes the list's entries by index, its count of files and their bytes;
// every change of the list's chain is followed by it. A list not noted
// (another head, or after entries were freed) is walked instead.
void IndexFileList(FileEntry* head);
void ListedFiles(FileEntry* head, uint32_t& count, int64_t& bytes);
void FreeEntriesAfter(FileEntry* p);
void TrimFileList(FileEntry* p, bool growing);

inline bool IsDriveEntry(const FileEntry& entry) {
  return entry.Name.starts_with("[");
}

// The Down key's move, shared with tagging.
void StepDown(FileEntry* head);
