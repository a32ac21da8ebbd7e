// SPDX-License-Identifier: GPL-2.0-or-later
// Space and Backspace on the list: play-order numbers on files, and moving
// into directories and drives.
#include "menu/browser/browser.h"
#include "menu/browser/entries.h"

static void EnterDrive(FileEntry* head, const FileEntry& p) {
  if (p.Name.size() < 3 || p.Name[2] != ':') return;
  BrowseDir = p.Name.substr(1, 2);
  TopIndex = 0;
  TagCount = 0;
  // The drive entries keep their places, so the highlight stays on this one.
  RebuildFileList(head);
}

static void EnterDirectory(FileEntry* head, const FileEntry& p) {
  if (p.Name == "..") {
    if (BrowseDir.empty()) return;
    int cut = BrowseDir.rfind('\\');
    BrowseDir.truncate(cut < 0 ? 0 : cut);
  } else if (!(p.Name == ".")) {
    bool slash = !BrowseDir.ends_with('\\');
    // A path that would not fit would be cut into another one, and one whose
    // search path would not fit would list no way back: stay here.
    if (BrowseDir.size() + (slash ? 1 : 0) + p.Name.size() > Str::kCapacity) return;
    Str dir = BrowseDir;
    if (slash) dir += '\\';
    dir += p.Name;
    if (!SearchPathFits(dir)) return;
    BrowseDir = dir;
  }
  RebuildFileList(head);
  TopIndex = 0;
  CursorIndex = 0;
  TagCount = 0;
}

static void TagFile(FileEntry* head, FileEntry& p) {
  int slot = 0;
  while (slot < 3 && p.Tag[slot] != 0) slot++;
  if (slot == 3 || TagCount == UINT32_MAX) return;
  TagCount++;
  p.Tag[slot] = TagCount;
  StepDown(head);
}

void SelectEntry(FileEntry* head, uint32_t index) {
  FileEntry* p = EntryAt(head, index);
  if (IsDriveEntry(*p))
    EnterDrive(head, *p);
  else if (p->Attr >= 16)
    EnterDirectory(head, *p);
  else if (p->Attr >= 8)
    return;
  else
    TagFile(head, *p);
}

void UntagEntry(FileEntry* head, uint32_t index) {
  FileEntry* p = EntryAt(head, index);
  if (p->Attr >= 8 || p->Tag[0] == 0) return;
  if (TagCount > 0) TagCount--;
  int slot = 2;
  while (p->Tag[slot] == 0) slot--;
  uint32_t removed = p->Tag[slot];
  p->Tag[slot] = 0;
  for (FileEntry* q = head; q != nullptr; q = q->Next)
    for (int s = 0; s < 3; s++)
      if (q->Tag[s] > removed) q->Tag[s]--;
}
