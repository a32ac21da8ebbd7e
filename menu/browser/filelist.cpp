// SPDX-License-Identifier: GPL-2.0-or-later
// The list of drives and of what the directory search finds in BrowseDir.
#include <cstring>

#include "menu/browser/browser.h"
#include "menu/browser/entries.h"
#include "menu/core/core.h"
#include "platform/dos.h"
#include "platform/pc.h"
#include "platform/rtl.h"

// Builds the chain of entries that the browser shows: one entry for each drive in DriveList, then
// what the directory search finds, or a single "NO FILES". BuildDriveList has to run first,
// because both list builders cut their drive entries out of DriveList. BuildFileList makes a fresh
// chain, while RebuildFileList refills an existing one from the same head. Each ends with
// IndexFileList, which lets LastIndex, EntryAt and ListedFiles answer for that head without
// walking the chain.
uint32_t EntryAllocations = 0;

// What the list view and the cursor keys ask of the list on every key, noted
// once per listing: a host directory can hold hundreds of thousands of
// entries, and walking them on each key makes every key slow.
static FileEntry* IndexedHead;
static FileEntry** IndexedEntries;  // by index, on the run-time heap
static uint32_t IndexedCapacity;
static uint32_t IndexedCount;
static uint32_t IndexedFiles;
static int64_t IndexedBytes;

static dos::FindData SearchRec;

FileEntry* NewEntry() {
  EntryAllocations++;
  return NewFileEntry();  // run-time error 203 when no memory is left
}

// The index goes first, since it still holds pointers to the entries disposed of here. p itself
// stays and becomes the last entry.
void FreeEntriesAfter(FileEntry* p) {
  IndexedHead = nullptr;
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

// DOS keeps the state of a search in the DTA, so FindFirst and FindNext both point it at SearchRec
// before they search. There is one SearchRec, so a new FindFirst ends the search before it.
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
    // Bit 0 says that there are floppy drives, bits 6 and 7 hold their number less one: 0x41 gives
    // 2, so "A: B: ".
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
  // Without the archive bit the attribute can be compared by size: below 8 is a file, 8 a volume
  // label, 16 and up a directory. Left in, a plain archived file (32) would pass for a directory.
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

// For a head with no chain behind it: Next is overwritten without freeing what it pointed to.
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
    IndexFileList(head);
    return;
  }
  for (;;) {
    FillFoundEntry(p);
    if (FindNext() != dos::kOk) {
      p->Next = nullptr;
      IndexFileList(head);
      return;
    }
    p->Next = NewEntry();
    p = p->Next;
  }
}

// Refills the entries already there and allocates only when they run out, so head and the drive
// entries keep their places. Entries left over from a longer listing are freed at the end.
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
    IndexFileList(head);
    return;
  }
  for (;;) {
    FillFoundEntry(p);
    if (FindNext() != dos::kOk) {
      TrimFileList(p, growing);
      IndexFileList(head);
      return;
    }
    // Once the old chain is used up, each further entry is new, and its Next is set here or in
    // TrimFileList before anything follows it.
    if (p->Next == nullptr) growing = true;
    if (growing) p->Next = NewEntry();
    p = p->Next;
  }
}

// Volume labels count as files of their size; "NO FILES" does not.
static bool Listed(const FileEntry& p) {
  return p.Attr < 16 && !(p.Name == "NO FILES");
}

static void AddListed(const FileEntry& p, uint32_t& count, int64_t& bytes) {
  count++;
  bytes += p.Size;
  if (bytes > kMaxListedBytes) bytes = kMaxListedBytes;
}

// Has to be called again after each change to the chain. The head is noted last, so an index half
// filled is never taken for a finished one. The array doubles when full (256, 512, 1024) and is
// kept for later listings.
void IndexFileList(FileEntry* head) {
  IndexedHead = nullptr;
  IndexedCount = 0;
  IndexedFiles = 0;
  IndexedBytes = 0;
  for (FileEntry* p = head; p != nullptr; p = p->Next) {
    if (IndexedCount == IndexedCapacity) {
      uint32_t capacity = IndexedCapacity == 0 ? 256 : IndexedCapacity * 2;
      auto* grown = static_cast<FileEntry**>(rtl::get_mem(capacity * sizeof(FileEntry*)));
      if (IndexedCount > 0) std::memcpy(grown, IndexedEntries, IndexedCount * sizeof(FileEntry*));
      if (IndexedEntries != nullptr) rtl::free_mem(IndexedEntries);
      IndexedEntries = grown;
      IndexedCapacity = capacity;
    }
    IndexedEntries[IndexedCount++] = p;
    if (Listed(*p)) AddListed(*p, IndexedFiles, IndexedBytes);
  }
  IndexedHead = head;
}

void ListedFiles(FileEntry* head, uint32_t& count, int64_t& bytes) {
  if (head == IndexedHead) {
    count = IndexedFiles;
    bytes = IndexedBytes;
    return;
  }
  count = 0;
  bytes = 0;
  for (FileEntry* p = head; p != nullptr; p = p->Next)
    if (Listed(*p)) AddListed(*p, count, bytes);
}

uint32_t LastIndex(FileEntry* head) {
  if (head == IndexedHead) return IndexedCount - 1;
  uint32_t index = 0;
  for (FileEntry* p = head; p->Next != nullptr; p = p->Next) index++;
  return index;
}

// An index past the end gives the last entry, by the index and by walking alike.
FileEntry* EntryAt(FileEntry* head, uint32_t index) {
  if (head == IndexedHead) return IndexedEntries[index < IndexedCount ? index : IndexedCount - 1];
  FileEntry* p = head;
  while (index > 0 && p->Next != nullptr) {
    p = p->Next;
    index--;
  }
  return p;
}
