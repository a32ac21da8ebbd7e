// SPDX-License-Identifier: GPL-2.0-or-later
// The list built on host trees mounted as drives, in this process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "menu/browser/browser.h"
#include "menu/browser/entries.h"
#include "platform/rtl.h"
#include "platform/session.h"
#include "tests/support/headless.h"
#include "tests/support/users.h"

namespace {

using vt::TempTree;

// Mounts the drives, then builds DriveList and the first listing of dir.
class Machine {
 public:
  // The drives are written as "C=/;D=/some/dir", separated by semicolons, with an optional
  // "=LABEL" after a path. The first drive must carry no label, because all that stands between
  // its "=" and the first semicolon is taken as the directory to start in.
  explicit Machine(const std::string& drives) {
    setenv("VORK_DRIVES", drives.c_str(), 1);
    // A programs' directory with a short path under "/": reached by the
    // mounts of "/", so that no drive of its own is added, wherever the
    // build lies.
    setenv("VORK_PROGRAMS", programs_.path().c_str(), 1);
    // Started in the first drive's root, so that the start directory needs
    // no drive of its own.
    std::string first = drives.substr(2, drives.find(';') - 2);
    // The working directory belongs to the whole process, so it is changed just for the reset,
    // which has to run with the variables set and the start directory current, and is then put
    // back.
    std::string was = std::filesystem::current_path().string();
    if (chdir(first.c_str()) != 0) std::perror("chdir");
    session::reset_for_tests();
    if (chdir(was.c_str()) != 0) std::perror("chdir");
    BrowseDir = "";
    FileMask = "*.*";
    // The head is a real entry, not a marker: a listing fills it with the first drive. Its address
    // stays the same through build and rebuild, so tests can keep the pointer.
    head_ = NewFileEntry();
  }
  // The other entries are reached through the head, so they are freed before it.
  ~Machine() {
    FreeEntriesAfter(head_);
    DisposeFileEntry(head_);
    unsetenv("VORK_DRIVES");
    unsetenv("VORK_PROGRAMS");
  }
  // A copy would hold the same head_ and free the list a second time.
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Call this once, before any rebuild: it finds the drives first, because their entries open the
  // list, and then fills the list behind head_.
  FileEntry* build(const std::string& dir, const std::string& mask = "*.*") {
    BrowseDir = dir;
    FileMask = mask;
    BuildDriveList();
    BuildFileList(head_);
    return head_;
  }
  // Refills the list that build made, without calling BuildDriveList again. Entries are reused, so
  // a pointer from find may name another file afterwards.
  FileEntry* rebuild(const std::string& dir, const std::string& mask = "*.*") {
    BrowseDir = dir;
    FileMask = mask;
    RebuildFileList(head_);
    return head_;
  }
  // The names after the drive entries.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (FileEntry* p = head_; p; p = p->Next)
      if (!IsDriveEntry(*p)) out.push_back(std::string(p->Name.view()));
    return out;
  }
  // Searches the drive entries too, and gives null when no name matches; the pointer still belongs
  // to the list.
  const FileEntry* find(const std::string& name) const {
    for (FileEntry* p = head_; p; p = p->Next)
      if (p->Name == name) return p;
    return nullptr;
  }
  // Counts the unbroken run of drive entries at the start, so the result is also the index of the
  // first entry that is not a drive.
  uint32_t drives() const {
    uint32_t n = 0;
    for (FileEntry* p = head_; p && IsDriveEntry(*p); p = p->Next) n++;
    return n;
  }

 private:
  // Right under /tmp, whatever TMPDIR says: a DOS path short enough for the
  // launcher's buffers, so the programs never get a drive of their own.
  TempTree programs_{"/tmp"};
  // Owned here, with the entries chained behind it.
  FileEntry* head_;
};

using Names = std::vector<std::string>;

TEST(DriveList, DisketteAndHardDiskCases) {
  TempTree a, b, c;
  a.file("DISK.TXT");
  b.file("DISK.TXT");
  c.file("HARD.TXT");
  struct Case {
    std::string drives;
    const char* list;
    Names entries;
  };
  // One drive in each case is "/", which is how the programs' directory is reached without adding
  // a letter to the expected lists.
  const Case cases[] = {
      {"A=" + a.path() + ";C=/", "A: C: ", {"[A:\\]", "[C:\\]"}},
      {"B=/", "B: ", {"[B:\\]"}},
      {"A=/;B=" + b.path(), "A: B: ", {"[A:\\]", "[B:\\]"}},
      {"C=/;D=" + c.path(), "C: D: ", {"[C:\\]", "[D:\\]"}},
  };
  for (const Case& k : cases) {
    Machine m(k.drives);
    FileEntry* head = m.build("");
    EXPECT_EQ(DriveList.view(), k.list) << k.drives;
    Names drives;
    for (FileEntry* p = head; p && IsDriveEntry(*p); p = p->Next) {
      drives.push_back(std::string(p->Name.view()));
      // 16 is the DOS directory attribute: a drive is marked like a directory.
      EXPECT_EQ(p->Attr, 16) << k.drives;
    }
    EXPECT_EQ(drives, k.entries) << k.drives;
  }
}

TEST(DriveList, LeavesOutDrivesWithAnEmptyOrUnreadableRoot) {
  TempTree empty, full;
  full.file("X.MOD");
  // D has nothing in its root and F's path does not exist. Both letters drop out without leaving a
  // gap in DriveList.
  Machine m("C=/;D=" + empty.path() + ";E=" + full.path() + ";F=" + empty.path() + "/gone");
  m.build("");
  EXPECT_EQ(DriveList.view(), "C: E: ");
}

TEST(FileList, TheMaskAppliesToDirectoriesToo) {
  TempTree t;
  t.file("A.MOD");
  t.file("B.XM");
  t.dir("SUB");
  t.dir("OLD.MOD");
  Machine m("C=/;D=" + t.path());
  // SUB fails the mask as B.XM does, while the directory OLD.MOD passes it.
  m.build("D:\\", "*.MOD");
  EXPECT_EQ(m.names(), (Names{"A.MOD", "OLD.MOD"}));
  EXPECT_EQ(m.find("OLD.MOD")->Attr, 16);
}

TEST(FileList, ARootListsItsVolumeLabel) {
  TempTree t;
  t.file("A.MOD", "12345");
  Machine m("C=/;D=" + t.path() + "=MUSIC");
  m.build("D:");
  // Fatal, because the next check reads through the pointer.
  ASSERT_NE(m.find("MUSIC"), nullptr);
  // 8 is the DOS volume label attribute. The label comes ahead of A.MOD although it sorts after it
  // by name.
  EXPECT_EQ(m.find("MUSIC")->Attr, 8);
  EXPECT_EQ(m.names().front(), "MUSIC");
}

TEST(FileList, AttributesLoseTheArchiveBit) {
  TempTree t;
  t.file("PLAIN.MOD", "abc");
  t.file("RO.MOD", "abcdef");
  // Without write permission the file counts as read-only, DOS attribute 1. The archive bit, 32,
  // is not kept, so the expected values are 1 here and 0 for PLAIN.MOD.
  ASSERT_EQ(chmod((t.path() + "/RO.MOD").c_str(), 0444), 0);
  t.dir("SUB");
  Machine m("C=/;D=" + t.path());
  m.build("D:");
  EXPECT_EQ(m.find("PLAIN.MOD")->Attr, 0);
  EXPECT_EQ(m.find("PLAIN.MOD")->Size, 3);
  EXPECT_EQ(m.find("RO.MOD")->Attr, 1);
  EXPECT_EQ(m.find("RO.MOD")->Size, 6);
  EXPECT_EQ(m.find("SUB")->Attr, 16);
}

TEST(FileList, ASubdirectoryListsDotAndDotDotFirst) {
  TempTree t;
  t.dir("MODS");
  // B is made before A, so the expected order cannot come from the order of creation.
  t.file("MODS/B.MOD");
  t.file("MODS/A.MOD");
  Machine m("C=/;D=" + t.path());
  m.build("D:\\MODS");
  EXPECT_EQ(m.names(), (Names{".", "..", "A.MOD", "B.MOD"}));
  EXPECT_EQ(m.find(".")->Attr & 16, 16);
}

TEST(FileList, AMissingBrowseDirListsNoFilesAndTheRootIsCurrent) {
  TempTree t;
  t.file("A.MOD");
  Machine m("C=" + t.path());
  m.build("C:\\NOWHERE");
  EXPECT_EQ(m.names(), (Names{"NO FILES"}));
  EXPECT_EQ(m.find("NO FILES")->Attr, 8);
  // Listing also sets the current directory; when the wanted one is missing, that is the drive's
  // root.
  EXPECT_EQ(rtl::get_dir(0).view(), "C:\\");
}

TEST(RebuildFileList, AnEmptyListingAfterALongOneLeavesDrivesAndNoFiles) {
  TempTree t;
  for (int i = 0; i < 100; i++) t.file("LONG/F" + std::to_string(i) + ".MOD");
  t.dir("EMPTY");
  Machine m("C=/;D=" + t.path());
  FileEntry* head = m.build("D:\\LONG");
  // The 100 files and the two entries "." and "..".
  ASSERT_EQ(m.names().size(), 102u);
  // The mask keeps out "." and "..", which "*.*" would list, so nothing at all matches and the
  // placeholder appears.
  m.rebuild("D:\\EMPTY", "*.MOD");
  EXPECT_EQ(m.names(), (Names{"NO FILES"}));
  // With drives at indexes 0 and 1, NO FILES is at 2, which equals the number of drives.
  EXPECT_EQ(LastIndex(head), m.drives());
  EXPECT_EQ(rtl::get_dir(0).view(), "D:\\EMPTY");
}

TEST(RebuildFileList, ReusesEntriesAndAllocatesOnlyTheSurplus) {
  TempTree t;
  for (int i = 0; i < 30; i++) t.file("A/F" + std::to_string(i) + ".MOD");
  for (int i = 0; i < 30; i++) t.file("B/G" + std::to_string(i) + ".MOD");
  for (int i = 0; i < 50; i++) t.file("C/H" + std::to_string(i) + ".MOD");
  Machine m("C=/;D=" + t.path());
  FileEntry* head = m.build("D:\\A", "*.MOD");
  uint32_t last = LastIndex(head);

  // EntryAllocations keeps counting, so each step compares it with the value noted just before.
  uint32_t before = EntryAllocations;
  m.rebuild("D:\\B", "*.MOD");
  EXPECT_EQ(EntryAllocations - before, 0u) << "a refill of the same size";
  EXPECT_EQ(LastIndex(head), last);
  EXPECT_EQ(m.names().front(), "G0.MOD");

  before = EntryAllocations;
  m.rebuild("D:\\C", "*.MOD");
  EXPECT_EQ(EntryAllocations - before, 20u) << "a longer refill";
  EXPECT_EQ(LastIndex(head), last + 20);

  before = EntryAllocations;
  m.rebuild("D:\\A", "*.MOD");
  EXPECT_EQ(EntryAllocations - before, 0u) << "a shorter refill";
  EXPECT_EQ(LastIndex(head), last);

  before = EntryAllocations;
  m.rebuild("D:\\C", "*.MOD");
  // Another 20 shows that the shorter refill gave up its surplus entries: 50 files need 20 more
  // than the 30 that were left.
  EXPECT_EQ(EntryAllocations - before, 20u) << "longer again after shrinking";
}

// What the view asks of the list on every key is noted at each listing, and
// stays what a walk of the list finds through tagging and refills.
TEST(RebuildFileList, CountAndTotalAndEntriesByIndexFollowEveryListing) {
  TempTree t;
  // File i holds i bytes, so the sizes add up to 0 + 1 + ... + 59 = 1,770.
  for (int i = 0; i < 60; i++) t.file("A/F" + std::to_string(i) + ".MOD", std::string(i, 'x'));
  for (int i = 0; i < 5; i++) t.file("B/G" + std::to_string(i) + ".MOD", "xyz");
  t.dir("EMPTY");
  Machine m("C=/;D=" + t.path());
  FileEntry* head = m.build("D:\\A", "*.MOD");
  // CursorEnd takes no list, so the global has to point at this one before it is called.
  FileList = head;
  // Counts by following Next, independently of the figure LastIndex returns.
  auto walked_last = [&] {
    uint32_t n = 0;
    for (FileEntry* p = head; p->Next; p = p->Next) n++;
    return n;
  };
  auto check = [&](const char* what, const char* status) {
    EXPECT_EQ(LastIndex(head), walked_last()) << what;
    uint32_t i = 0;
    for (FileEntry* p = head; p; p = p->Next, i++) ASSERT_EQ(EntryAt(head, i), p) << what << " " << i;
    EXPECT_EQ(StatusText(head).view(), status) << what;
  };
  check("first listing", "60 Files =      1,770 bytes");
  CursorIndex = m.drives() + 3;
  SelectEntry(head, CursorIndex);
  SelectEntry(head, CursorIndex);
  // The index is set again so that untagging starts from the entry first selected, wherever the
  // calls between left the cursor.
  CursorIndex = m.drives() + 3;
  UntagEntry(head, CursorIndex);
  check("tagged and untagged", "60 Files =      1,770 bytes");
  CursorEnd();
  EXPECT_EQ(CursorIndex, walked_last());
  m.rebuild("D:\\B", "*.MOD");
  check("a shorter refill", "5 Files =         15 bytes");
  // The NO FILES entry takes up an index but is not counted as a file.
  m.rebuild("D:\\EMPTY", "*.MOD");
  check("an empty refill", "0 Files =          0 bytes");
  m.rebuild("D:\\A", "*.MOD");
  check("a longer refill", "60 Files =      1,770 bytes");
  // The list is freed when m goes out of scope, so the global must not keep pointing at it.
  FileList = nullptr;
}

TEST(RebuildFileList, ClearsEveryTag) {
  TempTree t;
  t.file("A.MOD");
  t.file("B.MOD");
  Machine m("C=/;D=" + t.path());
  FileEntry* head = m.build("D:");
  // Written straight into the entries, drives included, so that clearing is tested on all of them
  // and not just on files that can be tagged.
  for (FileEntry* p = head; p; p = p->Next) p->Tag[0] = 7;
  m.rebuild("D:");
  for (FileEntry* p = head; p; p = p->Next) EXPECT_EQ(p->Tag[0], 0u) << p->Name.view();
}

TEST(RebuildFileList, VanishedAndUnreadableDirectoriesListQuietly) {
  TempTree t;
  t.file("GONE/A.MOD");
  t.file("LOCKED/B.MOD");
  t.file("LINKS/C.MOD");
  ASSERT_EQ(symlink((t.path() + "/nowhere").c_str(), (t.path() + "/LINKS/DANGLE").c_str()), 0);
  Machine m("C=/;D=" + t.path());
  m.build("D:\\GONE");
  ASSERT_EQ(std::system(("rm -rf '" + t.path() + "/GONE'").c_str()), 0);
  m.rebuild("D:\\GONE");
  EXPECT_EQ(m.names(), (Names{"NO FILES"}));

  // Root reads any directory: the listing is an ordinary user's.
  vt::GiveTo(t.path(), vt::OrdinaryUser());
  // Mode 0 shuts out the owner as well, once the tree has been given to the ordinary user.
  ASSERT_EQ(chmod((t.path() + "/LOCKED").c_str(), 0), 0);
  EXPECT_EQ(vt::AsUser(vt::OrdinaryUser(), [&] {
              m.rebuild("D:\\LOCKED");
              EXPECT_EQ(m.names(), (Names{".", ".."})) << "only the way out of an unreadable directory";
              return 0;
            }),
            0);
  // Opened again so that the tree can be read and removed afterwards.
  chmod((t.path() + "/LOCKED").c_str(), 0755);

  // The dangling link must not stop the listing from reaching C.MOD; nothing is asserted about the
  // link's own entry.
  m.rebuild("D:\\LINKS");
  EXPECT_NE(m.find("C.MOD"), nullptr);
}

TEST(SelectEntry, EntersDirectoriesAndDrivesOnRealDrives) {
  TempTree t;
  t.file("MODS/NEW/X.MOD");
  t.file("MODS/Y.MOD");
  t.file("ROOT.MOD");
  Machine m("C=" + t.path() + ";D=/");
  FileEntry* head = m.build("C:\\MODS");
  FileList = head;
  // Looks the name up afresh, since indexes change with each directory entered. A missing name
  // fails the test but does not stop it: the caller goes on with index 0.
  auto index_of = [&](const std::string& name) {
    uint32_t i = 0;
    for (FileEntry* p = head; p; p = p->Next, i++)
      if (p->Name == name) return i;
    ADD_FAILURE() << "no " << name;
    return 0u;
  };
  CursorIndex = index_of("NEW");
  SelectEntry(head, CursorIndex);
  EXPECT_EQ(BrowseDir.view(), "C:\\MODS\\NEW");
  EXPECT_NE(m.find("X.MOD"), nullptr);
  EXPECT_EQ(CursorIndex, 0u);

  // Two steps up lead from C:\MODS\NEW through C:\MODS to the root, which BrowseDir writes as "C:"
  // without a backslash.
  CursorIndex = index_of("..");
  SelectEntry(head, CursorIndex);
  CursorIndex = index_of("..");
  SelectEntry(head, CursorIndex);
  EXPECT_EQ(BrowseDir.view(), "C:");
  EXPECT_NE(m.find("ROOT.MOD"), nullptr);

  CursorIndex = index_of("ROOT.MOD");
  SelectEntry(head, CursorIndex);
  ASSERT_EQ(TagCount, 1u);
  CursorIndex = 1;  // [D:\]
  TopIndex = 0;
  SelectEntry(head, CursorIndex);
  EXPECT_EQ(BrowseDir.view(), "D:");
  // Changing drives leaves the highlight on the drive entry, whereas entering a directory moved it
  // to 0. The tag on ROOT.MOD goes with the old listing.
  EXPECT_EQ(CursorIndex, 1u);
  EXPECT_EQ(TagCount, 0u);
  EXPECT_EQ(m.find("ROOT.MOD"), nullptr);
}

}  // namespace
