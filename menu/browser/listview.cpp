// SPDX-License-Identifier: GPL-2.0-or-later
// One page of the list, newspaper style in two columns of 21 rows, and the
// count and size of the listed files on the menu bar row.
#include <cstdio>

#include "menu/browser/browser.h"
#include "menu/browser/entries.h"
#include "platform/crt.h"

// Paints one page of the list from TopIndex, with the entry at CursorIndex highlighted, and then
// the host name line and the file totals. DrawFileList fetches the first entry by index and
// follows Next from there. Each entry is written as name, size and tag numbers, in a colour that
// KindColor works out from its attributes. The text helpers pad to fixed widths, so new text
// covers what stood there before.
static Str Decimal(uint64_t n) {
  char digits[24];
  std::snprintf(digits, sizeof(digits), "%llu", static_cast<unsigned long long>(n));
  return Str(digits);
}

static Str RightAligned(const Str& t, int width) {
  if (t.size() >= width) return t;
  Str r;
  for (int i = t.size(); i < width; i++) r += ' ';
  return r + t;
}

Str SizeText(int64_t bytes) {
  Str digits = Decimal(bytes < 0 ? 0 - static_cast<uint64_t>(bytes) : static_cast<uint64_t>(bytes));
  Str t;
  if (bytes < 0) t += '-';
  for (int i = 0; i < digits.size(); i++) {
    if (i > 0 && (digits.size() - i) % 3 == 0) t += ',';
    t += digits[i];
  }
  // Up to 999,999 the number is shown in full. Beyond that the last two groups go, without
  // rounding: 1,234,567 loses ",234,567" and becomes "1 Meg".
  if (t.size() > 7) {
    t.truncate(t.size() - 8);
    t += " Meg";
  }
  return RightAligned(t, 10);
}

Str TagText(const uint32_t tags[3]) {
  Str t;
  for (int slot = 0; slot < 3; slot++) {
    if (tags[slot] > 0) {
      t += RightAligned(Decimal(tags[slot]), 3);
      t += ' ';
    }
  }
  return RightAligned(t, 13);
}

Str StatusText(FileEntry* head) {
  uint32_t count;
  int64_t total;
  ListedFiles(head, count, total);
  Str t = Decimal(count) + " Files = " + SizeText(total);
  // Only a size cut to "Meg" ends in 'g'; a plain number still needs its unit.
  if (t.back() == 'g') return t;
  return t + " bytes";
}

// Takes the attribute apart from the highest bit down, adding to the colour for system, hidden and
// read-only.
uint8_t KindColor(const FileEntry& entry) {
  int c = 0;
  int a = entry.Attr;
  if (a >= 16) {
    c = 10;
    a -= 16;
  }
  if (a >= 8) {
    c = 13;
    a -= 8;
  }
  if (a >= 4) {
    c += 1;
    a -= 4;
  }
  if (a >= 2) {
    c += 7;
    a -= 2;
  }
  if (a == 1) c += 3;
  if (c == 0) c = 15;
  if (IsDriveEntry(entry)) {
    bool current = BrowseDir.size() >= 2 && BrowseDir[1] == ':' && entry.Name.size() >= 2 &&
                   entry.Name[1] == BrowseDir[0];
    c = current ? 12 : 11;
  }
  // Colour 1 would be invisible on the list's own background 1.
  if (c == 1) c = 2;
  // Sums above 15 wrap round with the top attribute bit set: a hidden directory is 10 + 7 = 17,
  // which gives 0x81.
  if (c > 15) return static_cast<uint8_t>(0x80 | (c - 16));
  return static_cast<uint8_t>(c);
}

static void WriteAt(int x, int y, const Str& text) {
  crt::gotoxy(x, y);
  crt::write(text);
}

static void BlankSlot(int x, int y) {
  WriteAt(x, y, "                                      ");
}

static void DrawEntry(FileEntry* p, int x, int y, bool highlighted) {
  uint8_t background = highlighted ? 7 : 1;
  crt::set_text_attr(static_cast<uint8_t>(background << 4 | KindColor(*p)));
  Str name = p->Name;
  while (name.size() < 12) name += ' ';
  WriteAt(x, y, name);
  if (p->Attr < 8)
    WriteAt(x + 12, y, SizeText(p->Size));
  else
    WriteAt(x + 12, y, "          ");
  // Numbers wider than their field are written in full, but never onto the
  // frame at column 80, which would also wrap onto the next row.
  Str tags = Str(' ') + TagText(p->Tag);
  // This leaves 56 columns at x = 2 and 16 at x = 42.
  tags.truncate(79 - (x + 22) + 1);
  WriteAt(x + 22, y, tags);
}

void DrawFileList(FileEntry* head) {
  FileEntry* p = EntryAt(head, TopIndex);
  int x = 2;
  int y = 3;
  uint32_t i = TopIndex;
  for (;;) {
    DrawEntry(p, x, y, i == CursorIndex);
    if (p->Next == nullptr) {
      if (!(x == 42 && y == 23)) {
        crt::text_background(1);
        do {
          if (y == 23) {
            x = 42;
            // One above the first row, as y++ follows before the slot is blanked.
            y = 2;
          }
          y++;
          BlankSlot(x, y);
        } while (!(x == 42 && y == 23));
      }
      break;
    }
    p = p->Next;
    y++;
    // Rows 3 to 23 hold 21 entries a column, so a page ends after 42.
    if (y == 24) {
      if (x == 42) break;
      x = 42;
      y = 3;
    }
    i++;
  }
  DrawHostName(head);
  crt::text_color(0);
  crt::text_background(7);
  WriteAt(45, 1, RightAligned(StatusText(head), 35));
}
