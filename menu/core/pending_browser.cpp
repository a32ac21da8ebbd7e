// Stand-ins until the browser lands; removed when it is merged.
#include "menu/browser/browser.h"
void BuildDriveList() {}
void BuildFileList(FileEntry* head) {
  head->Name = "NO FILES";
  head->Attr = 8;
}
FileEntry* EntryAt(FileEntry* head, uint32_t) { return head; }
void DrawFileList(FileEntry*) {}
void CursorUp() {}
void CursorDown() {}
void CursorLeft() {}
void CursorRight() {}
void CursorPageUp() {}
void CursorPageDown() {}
void SelectEntry(FileEntry*, uint32_t) {}
void UntagEntry(FileEntry*, uint32_t) {}
