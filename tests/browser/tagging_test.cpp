// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "menu/browser/browser.h"
#include "test_list.h"

namespace {

using Tags = std::vector<uint32_t>;

// The numbers in use are exactly 1..TagCount, each once, only on files, in
// leading slots, rising within an entry.
void ExpectPlayOrderInvariants(const TestList& list) {
  // Indexed by the number itself, so element 0 is not used.
  std::vector<int> seen(TagCount + 1, 0);
  // LastIndex is the index of the last entry, not a count, hence the inclusive bound.
  for (uint32_t i = 0; i <= LastIndex(list.head()); i++) {
    const FileEntry& e = list.at(i);
    for (int s = 0; s < 3; s++) {
      if (e.Tag[s] == 0) {
        for (int t = s; t < 3; t++) {
          EXPECT_EQ(e.Tag[t], 0u) << "gap in entry " << i;
        }
        break;
      }
      // Attributes below 8 have just the read-only, hidden and system bits, so labels and
      // directories fail here.
      EXPECT_LT(e.Attr, 8) << "number on a non-file entry " << i;
      // This has to stop the function, since a number above TagCount would index past the end of
      // seen.
      ASSERT_LE(e.Tag[s], TagCount) << "entry " << i;
      seen[e.Tag[s]]++;
      if (s > 0) {
        EXPECT_GT(e.Tag[s], e.Tag[s - 1]) << "entry " << i;
      }
    }
  }
  // With the upper bound checked above, one hit for each number rules out both duplicates and
  // holes in the play order.
  for (uint32_t n = 1; n <= TagCount; n++) EXPECT_EQ(seen[n], 1) << "number " << n;
}

std::vector<Row> Sample() {
  return {Drive('C'), Dir(".."), File("A.MOD"), File("B.MOD"), File("C.MOD"), File("D.MOD")};
}
// Positions in Sample(), after the drive and the ".." entry. They must change together with that
// list.
constexpr uint32_t kA = 2, kB = 3, kC = 4, kD = 5;

// SelectEntry moves the highlight on from CursorIndex, so the global and the index passed in have
// to name the same entry.
void SpaceOn(const TestList& list, uint32_t index) {
  CursorIndex = index;
  SelectEntry(list.head(), index);
}

TEST(SelectEntry, TagsInPlayOrderAndMovesDown) {
  TestList list(Sample());
  SpaceOn(list, kA);
  EXPECT_EQ(CursorIndex, kB);
  // No index is set here: each call acts on the entry the previous one moved to, so B and then C
  // are tagged.
  SelectEntry(list.head(), CursorIndex);
  SelectEntry(list.head(), CursorIndex);
  EXPECT_EQ(CursorIndex, kD);
  EXPECT_EQ(list.tags(kA), (Tags{1, 0, 0}));
  EXPECT_EQ(list.tags(kB), (Tags{2, 0, 0}));
  EXPECT_EQ(list.tags(kC), (Tags{3, 0, 0}));
  EXPECT_EQ(TagCount, 3u);
  ExpectPlayOrderInvariants(list);
}

// The highlight is put back on B before each Space, because a successful tag moves it down. The
// fourth finds no free slot, so it takes no number and TagCount stays at 3.
TEST(SelectEntry, AFileHoldsAtMostThreeNumbers) {
  TestList list(Sample());
  for (int i = 0; i < 3; i++) SpaceOn(list, kB);
  EXPECT_EQ(list.tags(kB), (Tags{1, 2, 3}));
  SpaceOn(list, kB);
  EXPECT_EQ(list.tags(kB), (Tags{1, 2, 3}));
  EXPECT_EQ(TagCount, 3u);
  EXPECT_EQ(CursorIndex, kB);  // a fourth Space does not move the highlight
  ExpectPlayOrderInvariants(list);
}

TEST(SelectEntry, OnTheLastEntryTagsAndStays) {
  TestList list(Sample());
  SpaceOn(list, kD);
  EXPECT_EQ(list.tags(kD), (Tags{1, 0, 0}));
  EXPECT_EQ(CursorIndex, kD);
}

// With the page starting at 3, entry 44 is in slot 41, the last one. Moving to 45 therefore has to
// push the top to 4.
TEST(SelectEntry, MovingDownFromTheLastSlotScrollsThePage) {
  TestList list(Files(50));
  TopIndex = 3;
  SpaceOn(list, 44);
  EXPECT_EQ(CursorIndex, 45u);
  EXPECT_EQ(TopIndex, 4u);
}

// Attribute 8 is neither a file to tag nor a directory to enter, so the highlight does not even
// move down.
TEST(SelectEntry, LabelAndNoFilesChangeNothing) {
  for (const char* name : {"MUSIC", "NO FILES"}) {
    TestList list({Drive('C'), Row{name, 8, 0, {}}, File("A.MOD")});
    BrowseDir = "C:";
    SpaceOn(list, 1);
    EXPECT_EQ(CursorIndex, 1u) << name;
    EXPECT_EQ(TagCount, 0u) << name;
    EXPECT_EQ(list.tags(1), (Tags{0, 0, 0})) << name;
    EXPECT_EQ(BrowseDir.view(), "C:") << name;
  }
}

// Tags A = 1, B = 2, A = 3, C = 4, then Backspace on one file.
TEST(UntagEntry, TakesTheLastNumberAndClosesTheGap) {
  struct Case {
    const char* what;
    uint32_t index;
    Tags a, b, c;
  };
  // On A the 3 goes, its 1 stays, and C drops from 4 to 3. On B the 2 goes, so A's 3 becomes 2 and
  // C's 4 becomes 3. On C the highest number goes and nothing else changes.
  const Case cases[] = {
      {"on A", kA, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}},
      {"on B", kB, {1, 2, 0}, {0, 0, 0}, {3, 0, 0}},
      {"on C", kC, {1, 3, 0}, {2, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    TestList list(Sample());
    SpaceOn(list, kA);
    SpaceOn(list, kB);
    SpaceOn(list, kA);
    SpaceOn(list, kC);
    ASSERT_EQ(list.tags(kA), (Tags{1, 3, 0}));
    ASSERT_EQ(list.tags(kC), (Tags{4, 0, 0}));
    CursorIndex = c.index;
    UntagEntry(list.head(), c.index);
    EXPECT_EQ(list.tags(kA), c.a) << c.what;
    EXPECT_EQ(list.tags(kB), c.b) << c.what;
    EXPECT_EQ(list.tags(kC), c.c) << c.what;
    EXPECT_EQ(TagCount, 3u) << c.what;
    EXPECT_EQ(CursorIndex, c.index) << c.what;  // the highlight does not move
    ExpectPlayOrderInvariants(list);
  }
}

// Files holding three numbers: the third slot counts like the other two
// when a number goes and the ones above it close the gap.
TEST(UntagEntry, RenumbersThirdSlotsToo) {
  struct Case {
    const char* what;
    std::vector<uint32_t> spaces;  // the files tagged, in this order
    uint32_t backspace;
    Tags a, b, c;
  };
  // In the first case A loses 5, so B's 6 becomes 5 and C's 7 becomes 6. In the last case A loses
  // 3, its highest, and B's 4 becomes 3.
  const Case cases[] = {
      // A {1,3,5} B {2,4,6} C {7}
      {"A's third goes, B's third closes up", {kA, kB, kA, kB, kA, kB, kC}, kA,
       {1, 3, 0}, {2, 4, 5}, {6, 0, 0}},
      {"B's third goes", {kA, kB, kA, kB, kA, kB, kC}, kB, {1, 3, 5}, {2, 4, 0}, {6, 0, 0}},
      {"the last number goes, nothing moves", {kA, kB, kA, kB, kA, kB, kC}, kC,
       {1, 3, 5}, {2, 4, 6}, {0, 0, 0}},
      // C {1} A {2,4,6} B {3,5,7}: every slot of A and B moves down
      {"the first number goes", {kC, kA, kB, kA, kB, kA, kB}, kC, {1, 3, 5}, {2, 4, 6}, {0, 0, 0}},
      // A {1,2,3} B {4}
      {"a file's own three", {kA, kA, kA, kB}, kA, {1, 2, 0}, {3, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    TestList list(Sample());
    for (uint32_t i : c.spaces) SpaceOn(list, i);
    // Confirms that each Space took a number. A list naming one file four times would fail here,
    // because the fourth is ignored.
    ASSERT_EQ(TagCount, c.spaces.size()) << c.what;
    UntagEntry(list.head(), c.backspace);
    EXPECT_EQ(list.tags(kA), c.a) << c.what;
    EXPECT_EQ(list.tags(kB), c.b) << c.what;
    EXPECT_EQ(list.tags(kC), c.c) << c.what;
    EXPECT_EQ(TagCount, c.spaces.size() - 1) << c.what;
    ExpectPlayOrderInvariants(list);
  }
}

TEST(UntagEntry, ChangesNothingWhereThereIsNoNumber) {
  // Index 0 drive, 1 "..", 2 untagged file, 3 "NO FILES"-like label.
  for (uint32_t index : {0u, 1u, 2u, 3u}) {
    TestList list({Drive('C'), Dir(".."), File("X.MOD"), Row{"NO FILES", 8, 0, {}}, File("T.MOD")});
    // One number is in use elsewhere, so a count lowered by mistake or a tag wrongly renumbered
    // would show.
    SpaceOn(list, 4);
    UntagEntry(list.head(), index);
    EXPECT_EQ(TagCount, 1u) << index;
    EXPECT_EQ(list.tags(4), (Tags{1, 0, 0})) << index;
  }
}

// Tagging gives A {1,3,5}, B {2}, C {4}, D {6}. The first Backspace on A removes 5 and D becomes
// 5; the next removes D's 5; the third removes A's 3 and C becomes 3. The order differs from the
// tagging order, so numbers close up on the way down.
TEST(UntagEntry, AllTheWayBackToNoNumbers) {
  TestList list(Sample());
  for (uint32_t i : {kA, kB, kA, kC, kA, kD}) SpaceOn(list, i);
  EXPECT_EQ(list.tags(kA), (Tags{1, 3, 5}));
  for (uint32_t i : {kA, kD, kA, kC, kB, kA}) {
    UntagEntry(list.head(), i);
    ExpectPlayOrderInvariants(list);
  }
  EXPECT_EQ(TagCount, 0u);
  for (uint32_t i : {kA, kB, kC, kD}) EXPECT_EQ(list.tags(i), (Tags{0, 0, 0})) << i;
}

// Entering directories changes BrowseDir; the refill itself is exercised on
// real drives elsewhere.
TEST(SelectEntry, DirectoryEntriesChangeBrowseDir) {
  struct Case {
    const char* from;
    const char* name;
    const char* to;
  };
  const Case cases[] = {
      {"C:\\MODS\\NEW", "..", "C:\\MODS"},
      {"C:\\MODS", "..", "C:"},
      {"\\MODS", "..", ""},
      {"C:\\", "..", "C:"},
      {"C:\\MODS", ".", "C:\\MODS"},
      {"C:\\MODS", "NEW", "C:\\MODS\\NEW"},
      {"C:\\", "MODS", "C:\\MODS"},
      {"C:", "MODS", "C:\\MODS"},
      {"", "MODS", "\\MODS"},
  };
  for (const Case& c : cases) {
    TestList list({Drive('C'), Dir(c.name), File("A.MOD")});
    FileMask = "*.*";
    BrowseDir = c.from;
    // Tags A.MOD first, so that the zero TagCount below shows the numbers being dropped. This also
    // holds for ".", which leaves the path as it is.
    SpaceOn(list, 2);
    SpaceOn(list, 1);
    EXPECT_EQ(BrowseDir.view(), c.to) << c.from << " + " << c.name;
    EXPECT_EQ(CursorIndex, 0u);
    EXPECT_EQ(TopIndex, 0u);
    EXPECT_EQ(TagCount, 0u);
  }
}

// An empty path has nothing to cut, so the list is not refilled and the tag survives. This differs
// from \MODS, where going up does happen and ends in the empty path.
TEST(SelectEntry, DotDotWithAnEmptyBrowseDirDoesNothingAtAll) {
  TestList list({Drive('C'), Dir(".."), File("A.MOD"), File("B.MOD")});
  BrowseDir = "";
  SpaceOn(list, 2);
  TopIndex = 0;
  SpaceOn(list, 1);
  EXPECT_EQ(CursorIndex, 1u);
  EXPECT_EQ(TagCount, 1u);
  EXPECT_EQ(list.tags(2), (Tags{1, 0, 0}));
  // The old entry is still in place, which shows that the list was not replaced.
  EXPECT_EQ(list.at(3).Name.view(), "B.MOD");
}

TEST(SelectEntry, ADirectoryPathTooLongForATextIsNotEntered) {
  TestList list({Drive('C'), Dir("LONGNAME.DIR"), File("A.MOD")});
  // Starting from 2 characters, 27 steps of 9 give 245. The directory adds a backslash and 12
  // characters, 258 in all, and the path must then stay whole rather than be cut short.
  std::string deep = "C:";
  while (deep.size() < 245) deep += "\\ABCDEFGH";
  BrowseDir = deep;
  SpaceOn(list, 1);
  EXPECT_EQ(BrowseDir.view(), deep);
  EXPECT_EQ(list.at(1).Name.view(), "LONGNAME.DIR");
  EXPECT_EQ(CursorIndex, 1u);
}

// Unlike a directory, which sends the highlight to entry 0, a drive keeps it at its own index
// after the refill, while the tags are dropped in both cases.
TEST(SelectEntry, ADriveEntryKeepsTheHighlightOnIt) {
  TestList list({Drive('C'), Drive('D'), Dir("SUB"), File("A.MOD")});
  BrowseDir = "C:\\SUB";
  FileMask = "*.*";
  // D: comes second here, so it is entry 1 again in the new list, where the highlight is expected.
  DriveList = "C: D: ";
  TopIndex = 0;
  SpaceOn(list, 3);
  SpaceOn(list, 1);
  EXPECT_EQ(BrowseDir.view(), "D:");
  EXPECT_EQ(CursorIndex, 1u);
  EXPECT_EQ(TopIndex, 0u);
  EXPECT_EQ(TagCount, 0u);
  EXPECT_EQ(list.at(1).Name.view(), "[D:\\]");
}

}  // namespace
