// SPDX-License-Identifier: GPL-2.0-or-later
// The highlighted entry's host name on the main window's bottom line, for
// the names that the 8.3 listing cannot tell apart.
#include "menu/browser/browser.h"
#include "menu/browser/entries.h"
#include "platform/crt.h"
#include "platform/dos.h"
#include "platform/pc.h"

static void DrawBottomLine() {
  uint16_t* page = pc::text_page();
  for (int c = 1; c <= 78; c++) page[23 * 80 + c] = 0x1F00 | 0xCD;
}

static Str EntryHostName(FileEntry* p) {
  Str path;
  if (IsDriveEntry(*p)) {
    path = p->Name.substr(1, 2) + "\\";
  } else if (p->Name == "NO FILES") {
    return "";
  } else {
    path = BrowseDir;
    if (!path.ends_with('\\')) path += '\\';
    path += p->Name;
  }
  char name[256];
  if (dos::long_name(path.c_str(), name) != dos::kOk) return "";
  return Str(name);
}

void DrawHostName(FileEntry* head) {
  if (!ShowHostName) return;
  DrawBottomLine();
  Str name = EntryHostName(EntryAt(head, CursorIndex));
  if (name.empty()) return;
  // 76 columns between the corners, a blank on either side of the name.
  if (name.size() > 74) {
    name.truncate(71);
    name += "...";
  }
  Str text = Str(' ') + name + " ";
  uint16_t* page = pc::text_page();
  int x = (80 - text.size()) / 2;
  for (int i = 0; i < text.size(); i++)
    page[23 * 80 + x + i] = static_cast<uint16_t>(0x1E00 | static_cast<uint8_t>(text[i]));
}

void ToggleHostName() {
  ShowHostName = !ShowHostName;
  if (!ShowHostName) DrawBottomLine();
}
