// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos.h"
#include "platform/dos/names.h"
#include "platform/host.h"
#include "platform/pc.h"
#include "tests/dos/tree.h"
#include "tests/support/users.h"

namespace {

using dostest::List;
using dostest::Names;
using dostest::Session;
using dostest::Tree;
using Strings = std::vector<std::string>;

// All six DOS attribute bits: read-only, hidden, system, volume label, directory and archive.
constexpr uint8_t kAll = 0x3F;
// The aliases of the host names ".hidden.mod" and ".git".
const std::string kHidden = dosfs::alias_candidate(".hidden.mod", 0);
const std::string kGit = dosfs::alias_candidate(".git", 0);

class Search : public ::testing::Test {
 protected:
  // C: has a label and D:, mounted on Mods, has none, so the same directory can be listed both as
  // a subdirectory and as a root. The one-letter and two-letter contents give the files known
  // sizes for later checks.
  void SetUp() override {
    t.dir("Mods");
    t.file("Mods/zeta.mod", "zz");
    t.file("Mods/alpha.MOD", "a");
    t.file("Mods/readme", "r");
    t.file("Mods/.hidden.mod", "h");
    t.dir("Mods/sub.mod");
    t.dir("Mods/albums");
    t.file("top.txt", "12345");
    Session("C=" + t.path() + "=Music Box;D=" + t.at("Mods"), t.path());
  }
  Tree t;
};

TEST_F(Search, OrderDotsFirstThenDosNameOrder) {
  // The place of kHidden in these lists holds only while its alias sorts between ALPHA.MOD and
  // README.
  EXPECT_EQ(Names("C:\\MODS\\*.*", kAll), (Strings{".", "..", "ALBUMS", "ALPHA.MOD", kHidden,
                                                   "README", "SUB.MOD", "ZETA.MOD"}));
  // The label "Music Box" has nine characters and is reported like a file name: eight, a dot, then
  // the rest, giving "MUSIC BO.X".
  EXPECT_EQ(Names("C:\\*.*", kAll), (Strings{"MUSIC BO.X", "MODS", "TOP.TXT"}))
      << "the label first in a root, and no dots there";
  EXPECT_EQ(Names("D:\\*.*", kAll),
            (Strings{"ALBUMS", "ALPHA.MOD", kHidden, "README", "SUB.MOD", "ZETA.MOD"}))
      << "a drive's root has neither dots nor, without a label, a label";
}

// Hidden, system and directory bits in the mask add entries to the ordinary files rather than
// filter them, and read-only and archive bits change nothing. The volume bit alone is the
// exception: it gives the label and no files.
TEST_F(Search, AttributeMasksAndWildcards) {
  struct Case {
    const char* path;
    uint8_t mask;
    Strings names;
  };
  // A "*" without a dot matches only names without an extension, which is why "*" finds README but
  // not ALPHA.MOD. A "?" may also stand for no character at the end of a part, so five of them
  // match both ALPHA and the shorter ZETA.
  const Case cases[] = {
      {"C:\\MODS\\*.*", 0x00, {"ALPHA.MOD", "README", "ZETA.MOD"}},
      {"C:\\MODS\\*.*",
       dos::kAttrReadOnly | dos::kAttrArchive,
       {"ALPHA.MOD", "README", "ZETA.MOD"}},
      {"C:\\MODS\\*.*", dos::kAttrHidden, {"ALPHA.MOD", kHidden, "README", "ZETA.MOD"}},
      {"C:\\MODS\\*.*",
       dos::kAttrDirectory,
       {".", "..", "ALBUMS", "ALPHA.MOD", "README", "SUB.MOD", "ZETA.MOD"}},
      {"C:\\MODS\\*.MOD", kAll, {"ALPHA.MOD", kHidden, "SUB.MOD", "ZETA.MOD"}},
      {"C:\\MODS\\*", kAll, {".", "..", "ALBUMS", "README"}},
      {"C:\\MODS\\A*", dos::kAttrDirectory, {"ALBUMS"}},
      {"C:\\MODS\\?????.MOD", 0, {"ALPHA.MOD", "ZETA.MOD"}},
      {"C:\\MODS\\README", 0, {"README"}},
      {"C:\\MODS\\readme.", 0, {"README"}},
      {"C:\\MODS\\.", dos::kAttrDirectory, {"."}},
      {"C:\\MODS\\NONE.*", kAll, {}},
      {"C:\\*.*", dos::kAttrVolume, {"MUSIC BO.X"}},
      {"C:\\MUSIC*.*", dos::kAttrVolume | dos::kAttrDirectory, {"MUSIC BO.X"}},
      {"C:\\MODS\\*.*", dos::kAttrVolume, {}},  // a label lives only in a root
      {"C:\\*.TXT", kAll, {"TOP.TXT"}},
      {"mods\\z*.*", 0, {"ZETA.MOD"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Names(c.path, c.mask), c.names) << c.path << " " << int(c.mask);
}

TEST_F(Search, FoundData) {
  auto found = List("C:\\*.*", kAll);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].attr, dos::kAttrVolume);
  EXPECT_EQ(found[0].size, 0u);
  EXPECT_EQ(found[1].attr, dos::kAttrDirectory);
  EXPECT_EQ(found[2].attr, dos::kAttrArchive);
  EXPECT_EQ(found[2].size, 5u);

  struct stat st;
  ASSERT_EQ(stat(t.at("top.txt").c_str(), &st), 0);
  struct tm tm;
  localtime_r(&st.st_mtime, &tm);
  dos::FindData fd;
  // find_first has no result argument: it fills whatever block was last set as the DTA.
  dos::set_dta(&fd);
  ASSERT_EQ(dos::find_first("C:\\TOP.TXT", 0), dos::kOk);
  // The DOS date word keeps the year since 1980 in its top 7 bits, while tm_year counts from 1900.
  // For 2024 that is 124 - 80 = 44.
  EXPECT_EQ(fd.date >> 9, tm.tm_year - 80);
  EXPECT_EQ((fd.date >> 5) & 15, tm.tm_mon + 1);
  EXPECT_EQ(fd.date & 31, tm.tm_mday);
  EXPECT_EQ(fd.time >> 11, tm.tm_hour);
  EXPECT_EQ((fd.time >> 5) & 63, tm.tm_min);
  // Five bits cannot hold 59, so DOS stores seconds halved: 37 is stored as 18 and reads back as
  // 36. Clearing the lowest bit of tm_sec rounds the host's value in the same way.
  EXPECT_EQ((fd.time & 31) * 2, tm.tm_sec & ~1);
}

TEST_F(Search, AttributesFromTheHost) {
  t.file("Mods/locked.mod", "l");
  chmod(t.at("Mods/locked.mod").c_str(), 0444);
  t.dir("Mods/.git");
  mkfifo(t.at("Mods/pipe").c_str(), 0644);
  t.link("zeta.mod", "Mods/link.mod");
  t.link("albums", "Mods/linkdir");
  t.link("no-such-target", "Mods/dangling");
  struct Case {
    const char* name;
    uint8_t attr;
    uint32_t size;
  };
  const Case cases[] = {
      {"LOCKED.MOD", dos::kAttrReadOnly | dos::kAttrArchive, 1},
      {kGit.c_str(), dos::kAttrDirectory | dos::kAttrHidden, 0},
      {"PIPE", dos::kAttrSystem, 0},
      {"LINK.MOD", dos::kAttrArchive, 2},  // a link is what it points to
      {"LINKDIR", dos::kAttrDirectory, 0},
      {"DANGLING", dos::kAttrSystem, 0},  // a dangling link lists as a system file
      {kHidden.c_str(), dos::kAttrHidden | dos::kAttrArchive, 1},
  };
  auto found = List("C:\\MODS\\*.*", kAll);
  for (const Case& c : cases) {
    auto it = std::find_if(found.begin(), found.end(), [&](auto& f) { return f.name == c.name; });
    // An assertion rather than an expectation, because the iterator is dereferenced next.
    ASSERT_NE(it, found.end()) << c.name;
    EXPECT_EQ(it->attr, c.attr) << c.name;
    // The size of a directory is not compared, so the zeros in those rows are only fillers.
    if (!(c.attr & dos::kAttrDirectory)) {
      EXPECT_EQ(it->size, c.size) << c.name;
    }
  }
  EXPECT_EQ(Names("C:\\MODS\\D*.*", 0), Strings{}) << "system files only when asked for";
}

TEST_F(Search, DosattribXattrBitsHold) {
  t.file("Mods/flagged.mod", "f");
  // The bits are 1 + 2 + 4. sizeof counts the closing null, so the stored value is four bytes
  // long.
  const char v[] = "0x7";  // read-only, hidden, system; no archive
  if (setxattr(t.at("Mods/flagged.mod").c_str(), "user.DOSATTRIB", v, sizeof v, 0) != 0)
    GTEST_SKIP() << "no user xattrs here";
  // Samba's form: the text, then a binary tail.
  const char samba[] = "0x21\0\x03\0\x03\0\0\0\x11\0\0\0\x21\0\0\0";
  t.file("Mods/samba.mod", "s");
  // The text part "0x21" means read-only (0x01) and archive (0x20). The array holds null bytes
  // inside, so its length must come from sizeof and not from strlen.
  ASSERT_EQ(setxattr(t.at("Mods/samba.mod").c_str(), "user.DOSATTRIB", samba, sizeof samba, 0), 0);
  t.file("Mods/junk.mod", "j");
  // Stored without a closing null, so the reader also meets a value that is not terminated.
  ASSERT_EQ(setxattr(t.at("Mods/junk.mod").c_str(), "user.DOSATTRIB", "hello", 5, 0), 0);
  auto found = List("C:\\MODS\\*.MOD", kAll);
  auto attr = [&](const char* n) {
    for (auto& f : found)
      if (f.name == n) return int(f.attr);
    // No attribute byte equals -1, so an entry missing from the listing cannot pass as a match.
    return -1;
  };
  // The xattr replaces the archive bit a plain file would get; it is not merely added to it.
  EXPECT_EQ(attr("FLAGGED.MOD"), dos::kAttrReadOnly | dos::kAttrHidden | dos::kAttrSystem);
  EXPECT_EQ(attr("SAMBA.MOD"), dos::kAttrReadOnly | dos::kAttrArchive);
  EXPECT_EQ(attr("JUNK.MOD"), dos::kAttrArchive) << "a value that is no attribute is ignored";
  EXPECT_EQ(Names("C:\\MODS\\F*.*", 0), Strings{}) << "hidden by its xattr";
}

TEST_F(Search, SizesAbove2GiBReadAsTheLargestDosSize) {
  int fd = open(t.at("Mods/huge.mod").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // The braces make the shift happen in off_t, as 5 << 30 does not fit a 32-bit int. Cut to 32
  // bits, 5 GiB would read as 1 GiB, so the expected 2147483647 shows that the size is capped and
  // not truncated.
  ASSERT_EQ(ftruncate(fd, off_t{5} << 30), 0);  // sparse
  close(fd);
  auto found = List("C:\\MODS\\HUGE.MOD", 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].size, 2147483647u);
}

TEST_F(Search, OddHostNamesListAsDistinctLegalNames) {
  t.dir("odd");
  // Three of these differ only in case and so compete for README.TXT; the others hold spaces,
  // control bytes, bytes above 0x7F or characters DOS forbids. The host file system must tell case
  // apart for all nine to exist.
  const Strings host = {
      "Readme.txt",      "README.TXT",         "readme.txt",  "A very long name with spaces.mod",
      "caf\xc3\xa9.mod", "ctl\x1b[2J\x07.mod", "\xff\xfe.xm", "tab\there",
      "semi;colon.it"};
  // Each file contains its own host name, so what is read through a DOS name later tells which
  // file was opened.
  for (auto& h : host) t.file("odd/" + h, h);
  auto found = List("C:\\ODD\\*.*", 0);
  ASSERT_EQ(found.size(), host.size());
  Strings names;
  for (auto& f : found) {
    names.push_back(f.name);
    EXPECT_TRUE(dosfs::is_legal_83(f.name)) << f.name;
    for (char c : f.name) {
      unsigned char u = static_cast<unsigned char>(c);
      EXPECT_TRUE(u > 0x20 && u != 0x7F && u != 0xFF) << f.name;
    }
  }
  Strings sorted = names;
  std::sort(sorted.begin(), sorted.end());
  // Sorting puts equal names next to each other, so finding no equal neighbours means all are
  // distinct.
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  // Each name opens its own host file.
  for (auto& n : names) {
    dos::Handle h;
    ASSERT_EQ(dos::open(("C:\\ODD\\" + n).c_str(), dos::kOpenRead, h), dos::kOk) << n;
    // The longest host name above has 32 bytes, so one read fetches the whole content.
    char buf[64] = {};
    uint16_t done = 0;
    ASSERT_EQ(dos::read(h, buf, sizeof buf, done), dos::kOk);
    dos::close(h);
    std::string content(buf, done);
    EXPECT_NE(std::find(host.begin(), host.end(), content), host.end()) << n;
    EXPECT_EQ(std::count(names.begin(), names.end(), n), 1);
  }
}

TEST_F(Search, UnreadableAndVanishedDirectories) {
  t.dir("Mods/closed");
  t.file("Mods/closed/inside.mod");
  chmod(t.at("Mods/closed").c_str(), 0);
  // The other user must be able to pass through the top of the tree, so that only the closed
  // directory stands in the way.
  chmod(t.path().c_str(), 0755);
  // Run as a user the permissions hold for.
  int got = vt::AsUser(vt::OrdinaryUser(), [] {
    dostest::List("C:\\MODS\\CLOSED\\*.*", 0x3F);  // warm nothing, just must not crash
    auto names = dostest::Names("C:\\MODS\\CLOSED\\*.*", 0x3F);
    if (names != Strings{".", ".."}) {
      for (auto& n : names) std::fprintf(stderr, "[%s]", n.c_str());
      return 1;
    }
    // Entering the directory still succeeds; only its contents stay out of reach, so the search
    // for a file that does exist inside must find nothing.
    dos::Error e = dos::change_dir("C:\\MODS\\CLOSED");
    if (e != dos::kOk) return 2;
    return dostest::Names("C:\\MODS\\CLOSED\\INSIDE.MOD", 0).empty() ? 0 : 3;
  });
  EXPECT_EQ(got, 0) << "an unreadable directory lists only its dots";

  dos::Error first;
  List("C:\\GONE\\*.*", kAll, &first);
  EXPECT_EQ(first, dos::kPathNotFound);
  List("Q:\\*.*", kAll, &first);
  EXPECT_EQ(first, dos::kInvalidDrive);
  // The directory exists but nothing matches, which is a different error from the missing
  // directory above.
  List("C:\\MODS\\NOMATCH.*", kAll, &first);
  EXPECT_EQ(first, dos::kNoMoreFiles);
  // Without its permissions back, remove_all could not look into the directory when the test runs
  // as an ordinary user.
  chmod(t.at("Mods/closed").c_str(), 0755);
  std::filesystem::remove_all(t.at("Mods"));
  List("D:\\*.*", kAll, &first);
  EXPECT_EQ(first, dos::kDriveNotReady) << "a drive whose directory is gone";
}

// A drive that is not ready goes to the program's critical-error handler,
// which has the call tried again or failed; it is asked once per try.
struct Critical {
  // Static members, because an interrupt vector takes a plain function that can carry no state of
  // its own.
  static inline int calls = 0;
  static inline uint16_t ax = 0, di = 0;
  static inline std::string remount;  // made again by the handler, when set
  static void Handler(pc::IntRegs& r) {
    ++calls;
    // Recorded before the answer is written over the low byte of the same register.
    ax = r.ax;
    di = r.di;
    bool retry = !remount.empty();
    // With "always" nothing is made again, so the handler asks for another try that must fail like
    // the last.
    if (retry && remount != "always") mkdir(remount.c_str(), 0755);
    // The answer goes back in AL, 1 for Retry and 3 for Fail, with AH left as it came.
    r.ax = static_cast<uint16_t>((r.ax & 0xFF00) | (retry ? 1 : 3));
  }
};

TEST_F(Search, ADriveThatIsNotReadyAsksTheCriticalErrorHandler) {
  pc::IntHandler was = pc::get_int_vector(0x24);
  pc::set_int_vector(0x24, Critical::Handler);
  std::filesystem::remove_all(t.at("Mods"));  // drive D:
  struct Case {
    const char* remount;
    dos::Error first;
    int calls;
  };
  // The restored directory is empty, so its retry ends in no more files rather than success. Under
  // "always" the handler answers Retry eleven times before the call gives up by itself.
  const Case cases[] = {
      {"", dos::kDriveNotReady, 1},         // Fail
      {"mods", dos::kNoMoreFiles, 1},       // Retry, and the drive is back
      {"always", dos::kDriveNotReady, 11},  // Retry for ever is cut short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.remount);
    // The "mods" row makes the directory again, so it has to be removed before the next row.
    std::filesystem::remove_all(t.at("Mods"));
    Critical::calls = 0;
    // The table holds the word "mods" in place of the real path, which is known only once the
    // fixture has made its tree.
    Critical::remount = std::string(c.remount) == "mods" ? t.at("Mods") : c.remount;
    dos::Error first;
    List("D:\\*.*", 0, &first);
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(Critical::calls, c.calls);
    // The low byte of AX counts drives from 0, so 3 is D:.
    EXPECT_EQ(Critical::ax & 0xFF, 3) << "the drive, D:";
    EXPECT_EQ(Critical::di, 2) << "drive not ready";
  }
  Critical::remount.clear();
  Critical::calls = 0;
  List("C:\\*.*", 0);
  EXPECT_EQ(Critical::calls, 0) << "a drive that is there asks nothing";
  // The vector outlives this test; left in place, it would send later drive errors to Critical.
  pc::set_int_vector(0x24, was);
}

// Large directories have their entries' metadata read in batches shared
// among threads: every entry must still come with its own size and
// attributes, in order, under any mask.
TEST_F(Search, ALargeDirectoryGivesEachEntryItsOwnMetadata) {
  constexpr int kFiles = 6000;
  t.dir("big");
  std::vector<bool> flagged(kFiles);  // where the host took the xattr
  for (int i = 0; i < kFiles; ++i) {
    char name[16];
    // Four digits with leading zeros make the order of names the same as the order of numbers,
    // which the checking loop relies on.
    std::snprintf(name, sizeof name, "big/F%04d.%s", i, i % 5 ? "MOD" : "XM");
    // Sizes run from 0 to 96 and start again, so neighbouring files differ in size and metadata
    // given to the wrong entry shows up.
    t.file(name, std::string(static_cast<size_t>(i % 97), 'x'));
    // This must come before the chmod: an ordinary user cannot set a user xattr on a file without
    // write permission. File 23 gets both, as 23 % 7 is 2 and 23 % 10 is 3.
    if (i % 7 == 2) flagged[i] = setxattr(t.at(name).c_str(), "user.DOSATTRIB", "0x2", 4, 0) == 0;
    if (i % 10 == 3) chmod(t.at(name).c_str(), 0444);
  }
  auto expected_attr = [&](int i) {
    int a = dos::kAttrArchive;
    if (i % 10 == 3) a |= dos::kAttrReadOnly;
    // The xattr value has neither the archive nor the read-only bit. Archive is therefore gone,
    // while read-only still comes from the file's mode: file 23 is expected to be hidden and
    // read-only.
    if (flagged[i]) a = dos::kAttrHidden | (i % 10 == 3 ? dos::kAttrReadOnly : 0);
    return a;
  };
  struct Mask {
    const char* path;
    uint8_t attr;
    bool (*wanted)(int i);
  };
  const Mask masks[] = {
      {"C:\\BIG\\*.*", kAll, [](int) { return true; }},
      {"C:\\BIG\\*.MOD", kAll, [](int i) { return i % 5 != 0; }},
      {"C:\\BIG\\*.*", 0, [](int) { return true; }},  // hidden ones left out
  };
  for (const Mask& m : masks) {
    auto found = List(m.path, m.attr);
    // The dots come from no numbered file and would shift the comparison below.
    std::erase_if(found, [](auto& f) { return f.name == "." || f.name == ".."; });
    size_t at = 0;
    for (int i = 0; i < kFiles; ++i) {
      // Skips files the pattern does not match and, when the mask lacks the hidden bit, the hidden
      // ones. The position in the results moves only for files expected there, so a missing or
      // extra entry shows at the next name.
      if (!m.wanted(i) || (!(m.attr & dos::kAttrHidden) && (expected_attr(i) & dos::kAttrHidden)))
        continue;
      ASSERT_LT(at, found.size()) << m.path;
      char name[16];
      std::snprintf(name, sizeof name, "F%04d.%s", i, i % 5 ? "MOD" : "XM");
      const auto& f = found[at++];
      ASSERT_EQ(f.name, name) << m.path;
      EXPECT_EQ(f.size, static_cast<uint32_t>(i % 97)) << name;
      EXPECT_EQ(f.attr, expected_attr(i)) << name;
    }
    // Catches entries left over after the last expected one.
    EXPECT_EQ(at, found.size()) << m.path;
  }
}

TEST_F(Search, SearchesBelongToTheirDta) {
  dos::FindData a, b;
  dos::set_dta(&a);
  // With mask 0 the hidden file and the directory SUB.MOD drop out, leaving just ALPHA.MOD and
  // ZETA.MOD for this search.
  ASSERT_EQ(dos::find_first("C:\\MODS\\*.MOD", 0), dos::kOk);
  EXPECT_STREQ(a.name, "ALPHA.MOD");
  dos::set_dta(&b);
  ASSERT_EQ(dos::find_first("C:\\*.*", kAll), dos::kOk);
  EXPECT_STREQ(b.name, "MUSIC BO.X");
  dos::set_dta(&a);
  ASSERT_EQ(dos::find_next(), dos::kOk);
  EXPECT_STREQ(a.name, "ZETA.MOD") << "the other DTA's search did not disturb this one";
  EXPECT_EQ(dos::find_next(), dos::kNoMoreFiles);
  EXPECT_EQ(dos::find_next(), dos::kNoMoreFiles) << "a finished search stays finished";
  dos::set_dta(&b);
  // The search in b goes on after its label, although the one in a has run to its end meanwhile.
  ASSERT_EQ(dos::find_next(), dos::kOk);
  EXPECT_STREQ(b.name, "MODS");
  // A new search on the same DTA replaces the old one.
  ASSERT_EQ(dos::find_first("C:\\MODS\\R*", 0), dos::kOk);
  EXPECT_STREQ(b.name, "README");
  EXPECT_EQ(dos::find_next(), dos::kNoMoreFiles);
  // A DTA that holds no search of ours.
  dos::FindData c{};
  // The block is all zeros, so find_next has no search to continue and must report the end.
  dos::set_dta(&c);
  EXPECT_EQ(dos::find_next(), dos::kNoMoreFiles);
}

TEST_F(Search, ChangesMadeByTheProgramShowAtOnce) {
  // Listing first gives any remembered state of the directory a chance to be stale when the file
  // is created.
  EXPECT_EQ(Names("C:\\MODS\\N*.*", 0), Strings{});
  dos::Handle h;
  ASSERT_EQ(dos::create("C:\\MODS\\New.mod", 0, h), dos::kOk);
  dos::close(h);
  EXPECT_EQ(Names("C:\\MODS\\N*.*", 0), Strings{"NEW.MOD"});
  ASSERT_EQ(dos::remove("C:\\MODS\\NEW.MOD"), dos::kOk);
  EXPECT_EQ(Names("C:\\MODS\\N*.*", 0), Strings{});
  // And so do changes made behind its back, however soon after a listing.
  t.file("Mods/nova.mod");
  EXPECT_EQ(Names("C:\\MODS\\N*.*", 0), Strings{"NOVA.MOD"});
}

TEST_F(Search, AKeptTableGivesWayToChangesBehindItsBack) {
  // Long enough after the last change for the directory's table to be kept.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // This listing lets a table without QUIET.MOD be kept; the lookups after the file is made must
  // not answer from it.
  EXPECT_EQ(Names("C:\\MODS\\Q*.*", 0), Strings{});
  std::string host;
  EXPECT_EQ(host::resolve("C:\\MODS\\QUIET.MOD", host), dos::kFileNotFound);
  t.file("Mods/quiet.mod");
  EXPECT_EQ(host::resolve("C:\\MODS\\QUIET.MOD", host), dos::kOk);
  EXPECT_EQ(Names("C:\\MODS\\Q*.*", 0), Strings{"QUIET.MOD"});
  // A directory put in the place of another under the same name.
  t.file("Mods/albums/gone.mod");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Names("C:\\MODS\\ALBUMS\\*.*", 0), Strings{"GONE.MOD"});
  // The directory listed before lives on under another name, so the path now leads to a different
  // directory whose contents were never read.
  ASSERT_EQ(rename(t.at("Mods/albums").c_str(), t.at("old-albums").c_str()), 0);
  t.dir("Mods/albums");
  t.file("Mods/albums/first.mod");
  t.file("Mods/albums/gone.mod");
  // Makes old and new differ in both directions: a listing drawn from the old directory could not
  // show both FIRST.MOD and GONE.MOD.
  ASSERT_EQ(rename(t.at("old-albums/gone.mod").c_str(), t.at("old-albums/kept.mod").c_str()), 0);
  EXPECT_EQ(Names("C:\\MODS\\ALBUMS\\*.*", 0), (Strings{"FIRST.MOD", "GONE.MOD"}));
}

// A copy tool, `touch -r` or an unpacker sets a directory's modification
// time back to what it was: its change time still tells.
TEST_F(Search, AModificationTimeSetBackStillShowsTheChange) {
  struct stat before;
  ASSERT_EQ(stat(t.at("Mods").c_str(), &before), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Read while the directory is unchanged, so that a table without LATE.XM can be kept.
  EXPECT_EQ(Names("C:\\MODS\\*.XM", 0), Strings{});
  t.file("Mods/late.xm");
  const timespec times[2] = {before.st_atim, before.st_mtim};
  // Setting the times back is itself a change of the inode, so the kernel moves the change time to
  // now, and this call cannot set that one.
  ASSERT_EQ(utimensat(AT_FDCWD, t.at("Mods").c_str(), times, 0), 0);
  struct stat after;
  ASSERT_EQ(stat(t.at("Mods").c_str(), &after), 0);
  ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  // Nanoseconds must match as well, or a differing modification time could give the change away
  // and the test would prove nothing about the change time.
  ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(Names("C:\\MODS\\*.XM", 0), Strings{"LATE.XM"});
  std::string host;
  EXPECT_EQ(host::resolve("C:\\MODS\\LATE.XM", host), dos::kOk);
}

}  // namespace
