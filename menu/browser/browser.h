// SPDX-License-Identifier: GPL-2.0-or-later
// The file browser: drive and file list, list view and cursor keys,
// tagging, and the two dialogs of the File menu.
#pragma once

#include <cstdint>

#include "menu/core/state.h"

// Directory list.
void BuildDriveList();
void BuildFileList(FileEntry* head);
void RebuildFileList(FileEntry* head);
uint32_t LastIndex(FileEntry* head);
bool SearchPathFits(const Str& dir);
bool ListableDir(const Str& dir);
FileEntry* EntryAt(FileEntry* head, uint32_t index);

// List view.
void DrawFileList(FileEntry* head);
Str SizeText(int64_t bytes);
Str TagText(const uint32_t tags[3]);
Str StatusText(FileEntry* head);
uint8_t KindColor(const FileEntry& entry);
void CursorUp();
void CursorDown();
void CursorLeft();
void CursorRight();
void CursorPageUp();
void CursorPageDown();
void CursorHome();
void CursorEnd();

// The highlighted entry's host name on the main window's bottom line.
void DrawHostName(FileEntry* head);
void ToggleHostName();

// Tagging.
void SelectEntry(FileEntry* head, uint32_t index);
void UntagEntry(FileEntry* head, uint32_t index);

// Dialogs.
void FileMaskDialog();
void ChangeDirDialog();
