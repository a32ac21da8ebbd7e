// The list of drives and of what the directory search finds in BrowseDir.
#include <cstring>

#include "menu/browser/browser.h"
#include "menu/browser/entries.h"
#include "menu/core/core.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/rtl.h"

uint32_t EntryAllocations = 0;

static dos::FindData SearchRec;

FileEntry* NewEntry() {
  EntryAllocations++;
  return NewFileEntry();  // run-time error 203 when no memory is left
}

void FreeEntriesAfter(FileEntry* p) {
  FileEntry* q = p->Next;
  p->Next = nullptr;
  while (q != nullptr) {
    FileEntry* next = q->Next;
    DisposeFileEntry(q);
    q = next;
  }
}

void TrimFileList(FileEntry* p, bool growing) {
  if (growing)
    p->Next = nullptr;
  else
    FreeEntriesAfter(p);
}

static dos::Error FindFirst(const Str& path) {
  dos::set_dta(&SearchRec);
  return dos::find_first(path.c_str(), 0x3F);
}

static dos::Error FindNext() {
  dos::set_dta(&SearchRec);
  return dos::find_next();
}

void BuildDriveList() {
  DriveList = "";
  uint16_t equipment = pc::equipment_word();
  if (equipment & 1) {
    int n = ((equipment >> 6) & 3) + 1;
    for (int i = 0; i < n; i++) {
      DriveList += static_cast<char>('A' + i);
      DriveList += ": ";
    }
  }
  for (char letter = 'C'; letter <= 'Z'; letter++) {
    Str probe = Str(letter) + ":\\*.*";
    if (FindFirst(probe) == dos::kOk) {
      DriveList += letter;
      DriveList += ": ";
    }
  }
  if (DriveList == "A: " && pc::peek(0x50, 4) == 1) DriveList = "B: ";
}

// A path too long for a text would be cut into another one; such a search
// finds nothing instead.
static bool SearchPath(Str& path) {
  if (!SearchPathFits(BrowseDir)) return false;
  path = BrowseDir;
  if (!BrowseDir.ends_with('\\')) path += '\\';
  path += FileMask;
  return true;
}

static dos::Error StartSearch() {
  Str path;
  if (!SearchPath(path)) return dos::kPathNotFound;
  return FindFirst(path);
}

static void FillDriveEntry(FileEntry* p, int pos) {
  p->Name = Str("[") + DriveList.substr(pos, 2) + "\\]";
  p->Tag[0] = 0;
  p->Tag[1] = 0;
  p->Tag[2] = 0;
  p->Attr = dos::kAttrDirectory;
}

static void FillFoundEntry(FileEntry* p) {
  p->Name = std::string_view(SearchRec.name, strnlen(SearchRec.name, sizeof(SearchRec.name)));
  // A size beyond the signed field reads as the largest, never as negative.
  p->Size = SearchRec.size > 2147483647u ? 2147483647 : static_cast<int32_t>(SearchRec.size);
  p->Tag[0] = 0;
  p->Tag[1] = 0;
  p->Tag[2] = 0;
  uint8_t attr = SearchRec.attr;
  if (attr >= 32) attr -= 32;
  p->Attr = attr;
}

static void MakeEmptyEntry(FileEntry* p) {
  p->Name = "NO FILES";
  p->Attr = dos::kAttrVolume;
  p->Tag[0] = 0;
  p->Tag[1] = 0;
  p->Tag[2] = 0;
}

void BuildFileList(FileEntry* head) {
  FileEntry* p = head;
  int pos = 0;
  do {
    FillDriveEntry(p, pos);
    p->Next = NewEntry();
    p = p->Next;
    pos += 3;
  } while (pos + 1 < DriveList.size());

  if (DirExists(BrowseDir))
    rtl::ch_dir(BrowseDir);
  else
    rtl::ch_dir("\\");

  if (StartSearch() != dos::kOk) {
    MakeEmptyEntry(p);
    p->Next = nullptr;
    return;
  }
  for (;;) {
    FillFoundEntry(p);
    if (FindNext() != dos::kOk) {
      p->Next = nullptr;
      return;
    }
    p->Next = NewEntry();
    p = p->Next;
  }
}

void RebuildFileList(FileEntry* head) {
  rtl::ch_dir(BrowseDir);

  FileEntry* p = head;
  int pos = 0;
  do {
    FillDriveEntry(p, pos);
    if (p->Next == nullptr) p->Next = NewEntry();
    p = p->Next;
    pos += 3;
  } while (pos + 1 < DriveList.size());

  bool growing = false;
  if (StartSearch() != dos::kOk) {
    MakeEmptyEntry(p);
    FreeEntriesAfter(p);
    return;
  }
  for (;;) {
    FillFoundEntry(p);
    if (FindNext() != dos::kOk) {
      TrimFileList(p, growing);
      return;
    }
    if (p->Next == nullptr) growing = true;
    if (growing) p->Next = NewEntry();
    p = p->Next;
  }
}

uint32_t LastIndex(FileEntry* head) {
  uint32_t index = 0;
  for (FileEntry* p = head; p->Next != nullptr; p = p->Next) index++;
  return index;
}

FileEntry* EntryAt(FileEntry* head, uint32_t index) {
  FileEntry* p = head;
  while (index > 0 && p->Next != nullptr) {
    p = p->Next;
    index--;
  }
  return p;
}
