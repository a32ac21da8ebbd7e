// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "menu/browser/browser.h"
#include "platform/crt.h"
#include "platform/pc.h"
#include "test_list.h"

namespace {

// The field is 64 bits wide because the table also holds totals that a 32-bit integer cannot
// store.
struct SizeCase {
  int64_t bytes;
  const char* text;
};

// Below 1,000,000 a size is written in full with commas. From there on it is cut, not rounded, to
// whole millions: 1,234,567 gives 1 Meg and 999,999,999 gives 999 Meg. Ten characters is a minimum
// width, not a limit, so 5,000,000 Meg takes thirteen.
TEST(SizeText, GroupsDigitsAndShowsWholeMillionsAsMeg) {
  const SizeCase cases[] = {
      {0, "         0"},
      {999, "       999"},
      {1000, "     1,000"},
      {12345, "    12,345"},
      {999999, "   999,999"},
      {1000000, "     1 Meg"},
      {1234567, "     1 Meg"},
      {999999999, "   999 Meg"},
      {1234567890, " 1,234 Meg"},
      {2147483647, " 2,147 Meg"},
      // Totals beyond 32 bits keep the same form instead of wrapping.
      {4294967296, " 4,294 Meg"},
      {99999999999, "99,999 Meg"},
      {5000000000000, "5,000,000 Meg"},
  };
  for (const SizeCase& c : cases) EXPECT_EQ(SizeText(c.bytes).view(), c.text) << c.bytes;
}

// A zero in tags is an empty slot and produces no digit.
struct TagCase {
  uint32_t tags[3];
  const char* text;
};

// Each number is right-aligned in three places and followed by a space, then the whole is padded
// in front to thirteen. For 7 and 65536 the pieces take four and six characters, so three more
// blanks go in front. Three short numbers make twelve and get one blank, while 1000, 2000 and 3000
// make fifteen and get none.
TEST(TagText, RightAlignsEachNumberAndTheWhole) {
  const TagCase cases[] = {
      {{0, 0, 0}, "             "},
      {{5, 0, 0}, "           5 "},
      {{5, 12, 0}, "       5  12 "},
      {{1, 2, 3}, "   1   2   3 "},
      {{100, 200, 300}, " 100 200 300 "},
      // Wider than their fields: written in full, nothing in front.
      {{1000, 0, 0}, "        1000 "},
      {{1000, 2000, 3000}, "1000 2000 3000 "},
      {{7, 65536, 0}, "     7 65536 "},
  };
  for (const TagCase& c : cases)
    EXPECT_EQ(TagText(c.tags).view(), c.text) << c.tags[0] << " " << c.tags[1] << " " << c.tags[2];
}

// The pieces take 4, 4 and 5 characters, which is exactly thirteen, so no padding is added and
// nothing is lost.
TEST(TagText, AFourDigitTagInAFullThreeSlotEntry) {
  const uint32_t tags[3] = {5, 12, 1000};
  EXPECT_EQ(TagText(tags).view(), "  5  12 1000 ");
}

struct ColorCase {
  const char* what;
  Row row;
  const char* browse_dir;
  uint8_t color;  // foreground bits of the attribute, 0x80 blinking
};

// The row's attribute is a sum of bits: 1 read-only, 2 hidden, 4 system, 8 label, 16 directory. A
// combination has its own colour rather than that of one of its bits: read-only is 3, hidden is 7,
// both together are 10. For drive entries the colour depends on BrowseDir instead, and its drive
// letter is compared with case, so c:\mods does not mark drive C.
TEST(KindColor, FollowsTheColourTable) {
  const ColorCase cases[] = {
      {"plain file", File("A.MOD", 0, 0), "C:\\", 15},
      {"read-only file", File("A.MOD", 0, 1), "C:\\", 3},
      {"hidden file", File("A.MOD", 0, 2), "C:\\", 7},
      {"system file", File("A.MOD", 0, 4), "C:\\", 2},
      {"hidden system file", File("A.MOD", 0, 6), "C:\\", 8},
      {"read-only hidden file", File("A.MOD", 0, 3), "C:\\", 10},
      {"read-only system file", File("A.MOD", 0, 5), "C:\\", 4},
      {"read-only hidden system file", File("A.MOD", 0, 7), "C:\\", 11},
      {"volume label", Row{"MUSIC", 8, 0, {}}, "C:\\", 13},
      {"no files", Row{"NO FILES", 8, 0, {}}, "C:\\", 13},
      {"system label", Row{"MUSIC", 12, 0, {}}, "C:\\", 14},
      {"read-only label", Row{"MUSIC", 9, 0, {}}, "C:\\", 0x80 | 0},
      {"directory", Dir("MODS"), "C:\\", 10},
      {"dot", Dir("."), "C:\\MODS", 10},
      {"dot dot", Dir(".."), "C:\\MODS", 10},
      {"hidden directory", Row{"OLD", 18, 0, {}}, "C:\\", 0x80 | 1},
      {"system directory", Row{"SYS", 20, 0, {}}, "C:\\", 11},
      {"hidden system directory", Row{"SYS", 22, 0, {}}, "C:\\", 0x80 | 2},
      {"read-only directory", Row{"RO", 17, 0, {}}, "C:\\", 13},
      {"drive of BrowseDir", Drive('C'), "C:\\MODS", 12},
      {"drive of a bare drive BrowseDir", Drive('D'), "D:", 12},
      {"other drive", Drive('D'), "C:\\MODS", 11},
      {"BrowseDir typed in lower case", Drive('C'), "c:\\mods", 11},
      {"BrowseDir without a drive", Drive('C'), "\\MODS", 11},
      {"empty BrowseDir", Drive('C'), "", 11},
  };
  for (const ColorCase& c : cases) {
    TestList list({c.row});
    // KindColor gets the entry alone and reads the current directory from this global, so it has
    // to be set before the call.
    BrowseDir = c.browse_dir;
    EXPECT_EQ(KindColor(list.at(0)), c.color) << c.what;
  }
}

TEST(StatusText, CountsFilesAndLabelsButNotDrivesDirectoriesOrNoFiles) {
  struct Case {
    const char* what;
    std::vector<Row> rows;
    const char* text;
  };
  // NO FILES has the same attribute, 8, as a real volume label, yet neither its count nor its
  // 12,345 bytes may enter the totals. In the last row the sum is 4,294,967,294, beyond a signed
  // 32-bit integer, and is cut to 4,294 Meg.
  const Case cases[] = {
      {"three files among directories",
       {Drive('C'), Dir(".."), File("A.MOD", 100), Dir("SUB"), File("B.MOD", 200),
        File("C.MOD", 700, 3)},
       "3 Files =      1,000 bytes"},
      {"empty listing", {Drive('C'), Row{"NO FILES", 8, 12345, {}}}, "0 Files =          0 bytes"},
      {"a volume label counts as a file",
       {Drive('C'), Row{"MUSIC", 8, 10, {}}, File("A", 5)},
       "2 Files =         15 bytes"},
      {"meg form has no bytes",
       {Drive('C'), File("A", 2147483647), File("B", 2147483647)},
       "2 Files =  4,294 Meg"},
  };
  for (const Case& c : cases) {
    TestList list(c.rows);
    EXPECT_EQ(StatusText(list.head()).view(), c.text) << c.what;
  }
}

// 3000 times 2,147,483,647 is 6,442,450,941,000 bytes, shown as 6,442,450 Meg. The file count
// itself gets no comma.
TEST(StatusText, ATotalBeyondThirtyTwoBitsDoesNotWrap) {
  std::vector<Row> rows = {Drive('C')};
  for (int i = 0; i < 3000; i++) rows.push_back(File("F" + std::to_string(i), 2147483647));
  TestList list(rows);
  EXPECT_EQ(StatusText(list.head()).view(), "3000 Files = 6,442,450 Meg");
}

// The page of the list: cells read back from the text page.
class DrawFileListTest : public ::testing::Test {
 protected:
  // A character and attribute that none of these tests expects to be drawn, so a cell still
  // holding it was not written.
  static constexpr uint16_t kUntouched = 0x4E00 | '#';
  // Also called by hand between the cases of one test, to wipe what the previous case drew.
  void SetUp() override {
    pc::set_video_mode(3);
    crt::window(1, 1, 80, 25);
    BrowseDir = "C:\\MODS";
    uint16_t* page = pc::text_page();
    for (int i = 0; i < pc::kCells; i++) page[i] = kUntouched;
  }
  // Coordinates count from 1, as on the screen, with 80 cells to a row. The high byte of a cell is
  // the attribute and the low byte the character.
  static uint16_t Cell(int x, int y) { return pc::text_page()[(y - 1) * 80 + (x - 1)]; }
  static uint8_t Attr(int x, int y) { return static_cast<uint8_t>(Cell(x, y) >> 8); }
  static std::string Text(int x, int y, int len) {
    std::string s;
    for (int i = 0; i < len; i++) s += static_cast<char>(Cell(x + i, y) & 0xFF);
    return s;
  }
  // Position of page slot k.
  static int SlotX(int k) { return k < 21 ? 2 : 42; }
  // Each column has 21 rows, from 3 to 23: slot 20 is at the foot of column one and slot 21 at the
  // top of column two.
  static int SlotY(int k) { return 3 + k % 21; }
  // Blanking switches to the blue background only: the foreground stays
  // the last entry's kind colour.
  void ExpectBlankSlot(int k, uint8_t last_color) {
    // A blanked slot is 38 cells wide, two more than a drawn entry. With last colour 15 each cell
    // must be 0x1F20.
    for (int i = 0; i < 38; i++) {
      EXPECT_EQ(Cell(SlotX(k) + i, SlotY(k)), (0x10 | last_color) << 8 | ' ')
          << "slot " << k << " cell " << i;
    }
  }
  // Checks the frame, the gap between the two columns and the rows around the list. This leaves
  // columns 2 to 39 and 42 to 79 of rows 3 to 23 as the area that may change, plus the status text
  // on row 1.
  void ExpectOnlyListAreaTouched() {
    for (int x = 1; x <= 80; x++) {
      EXPECT_EQ(Cell(x, 2), kUntouched) << x;
      EXPECT_EQ(Cell(x, 24), kUntouched) << x;
      EXPECT_EQ(Cell(x, 25), kUntouched) << x;
    }
    for (int y = 1; y <= 23; y++) {
      EXPECT_EQ(Cell(1, y), kUntouched) << y;
      EXPECT_EQ(Cell(80, y), kUntouched) << y;
      EXPECT_EQ(Cell(40, y), kUntouched) << y;
      EXPECT_EQ(Cell(41, y), kUntouched) << y;
    }
    // The status text begins at column 45, so the rest of row 1 before it must survive.
    for (int x = 2; x <= 44; x++) EXPECT_EQ(Cell(x, 1), kUntouched) << x;
  }
};

TEST_F(DrawFileListTest, WritesNameSizeAndTagsInKindColours) {
  std::vector<Row> rows = {Drive('C'),
                           Drive('D'),
                           Dir(".."),
                           File("SONG.MOD", 123456),
                           Row{"HIDDEN.XM", 2, 5000, {1, 3, 0}},
                           File("RO.S3M", 1000000, 1)};
  TestList list(rows);
  // The highlight changes the background from 1 to 7 and keeps the kind colour, so SONG.MOD is
  // expected in 0x7F instead of 0x1F.
  CursorIndex = 3;
  DrawFileList(list.head());

  struct Expect {
    int k;
    std::string name, size, tags;  // 12, 10 and 14 characters of the slot
    uint8_t attr;
  };
  // Drives and directories show neither size nor tags, but those cells are still written, as
  // spaces in the entry's own attribute.
  const std::string no_size(10, ' '), no_tags(14, ' ');
  const Expect expected[] = {
      {0, "[C:\\]       ", no_size, no_tags, 0x1C},
      {1, "[D:\\]       ", no_size, no_tags, 0x1B},
      {2, "..          ", no_size, no_tags, 0x1A},
      {3, "SONG.MOD    ", "   123,456", no_tags, 0x7F},
      {4, "HIDDEN.XM   ", "     5,000", "        1   3 ", 0x17},
      {5, "RO.S3M      ", "     1 Meg", no_tags, 0x13},
  };
  for (const Expect& e : expected) {
    EXPECT_EQ(Text(SlotX(e.k), SlotY(e.k), 36), e.name + e.size + e.tags) << "slot " << e.k;
    for (int i = 0; i < 36; i++)
      ASSERT_EQ(Attr(SlotX(e.k) + i, SlotY(e.k)), e.attr) << "slot " << e.k << " cell " << i;
  }
  // The two cells behind an entry are outside it; only blanking reaches them.
  EXPECT_EQ(Cell(38, 3), kUntouched);
  // The last entry, RO.S3M, is read-only, so the blanks carry its colour 3.
  for (int k = 6; k < 42; k++) ExpectBlankSlot(k, 3);
  // The three sizes add up to 1,128,456, which is cut to 1 Meg. The twenty characters are
  // right-aligned in 35.
  EXPECT_EQ(Text(45, 1, 35), std::string(15, ' ') + "3 Files =      1 Meg");
  for (int x = 45; x <= 79; x++) EXPECT_EQ(Attr(x, 1), 0x70) << x;
  ExpectOnlyListAreaTouched();
  // The status line's attribute stays current after the call, so a later write that sets no colour
  // of its own would inherit it.
  EXPECT_EQ(crt::text_attr(), 0x70);
}

// With a single entry the last one drawn is also the highlighted one, in 0x7F, and the blanks
// after it must still be 0x1F.
TEST_F(DrawFileListTest, BlanksExactlyTheSlotsAfterTheLastEntry) {
  struct Case {
    int entries;
    uint32_t top;
  };
  // 20: column 1 not full; 21: column 1 exactly; 22: into column 2; 41: one
  // slot left; 42 and 43: the page is full.
  const Case cases[] = {{1, 0}, {20, 0}, {21, 0}, {22, 0}, {41, 0}, {42, 0}, {43, 0}, {50, 10}};
  for (const Case& c : cases) {
    SetUp();
    TestList list(Files(c.entries));
    TopIndex = c.top;
    CursorIndex = c.top;
    DrawFileList(list.head());
    // With 50 entries and top 10, 40 are left to show, so slots 40 and 41 are blanked. With 43
    // entries the count is capped at the 42 slots.
    int shown = c.entries - static_cast<int>(c.top);
    if (shown > 42) shown = 42;
    for (int k = 0; k < shown; k++) {
      std::string name = "F" + std::to_string(c.top + k);
      name.resize(12, ' ');
      EXPECT_EQ(Text(SlotX(k), SlotY(k), 12), name) << c.entries << " entries, slot " << k;
      EXPECT_EQ(Cell(SlotX(k) + 36, SlotY(k)), kUntouched) << c.entries << " entries, slot " << k;
    }
    for (int k = shown; k < 42; k++) ExpectBlankSlot(k, 15);
    ExpectOnlyListAreaTouched();
  }
}

// After one step the page starts at entry 1, so slot 20 holds F21, slot 21 holds F22 and slot 41
// holds the highlighted F42.
TEST_F(DrawFileListTest, DownOnTheLastSlotMovesTheFootOfColumnOneToColumnTwo) {
  TestList list(Files(60));
  TopIndex = 0;
  CursorIndex = 41;
  CursorDown();
  ASSERT_EQ(CursorIndex, 42u);
  ASSERT_EQ(TopIndex, 1u);
  DrawFileList(list.head());
  EXPECT_EQ(Text(2, 3, 3), "F1 ");
  EXPECT_EQ(Text(2, 23, 3), "F21");
  EXPECT_EQ(Text(42, 3, 3), "F22");
  EXPECT_EQ(Text(42, 23, 3), "F42");
  EXPECT_EQ(Attr(42, 23), 0x7F);
  EXPECT_EQ(Attr(42, 22), 0x1F);
}

TEST_F(DrawFileListTest, WideTagsInColumnTwoStopBeforeTheFrame) {
  // 21 files fill column one, which puts the wide entry in slot 21, at column 42 of row 3.
  std::vector<Row> rows = Files(21);
  rows.push_back(Row{"WIDE.MOD", 0, 1, {123456, 123457, 123458}});
  TestList list(rows);
  DrawFileList(list.head());
  // Written in full as far as column 79: " 123456 123457 1" from column 64.
  EXPECT_EQ(Text(64, 3, 16), " 123456 123457 1");
  // Text running past column 79 would first hit the frame in column 80 and then continue in column
  // 1 of the next row.
  EXPECT_EQ(Cell(80, 3), kUntouched);
  EXPECT_EQ(Cell(1, 4), kUntouched);
}

}  // namespace
