// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/dos.h"
#include "platform/dos/names.h"
#include "platform/host.h"
#include "tests/dos/tree.h"
#include "tests/support/users.h"

namespace {

using dostest::Names;
using dostest::Session;
using dostest::Tree;

// Runs the DOS file calls against a real host directory and checks each outcome both through dos::
// and by looking at the host files themselves. SetUp fills a tree and mounts it as drive C:, so
// that C:\DATA\SONG.MOD and Data/song.mod are two names for one file. ReadAll and WriteFile wrap
// open, transfer and close for the tests that care only about the contents. Mount and fault
// settings also pass through environment variables, which belong to the whole process, so a test
// that sets one has to clear it again before the next test runs.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    t.dir("Data");
    t.file("Data/song.mod", "0123456789");
    t.file("Data/locked.txt", "keep");
    // A host file without write bits is what the DOS side shows as read-only: the attribute test
    // expects kAttrReadOnly for it, and the error table expects writing, removing and replacing it
    // to be refused.
    chmod(t.at("Data/locked.txt").c_str(), 0444);
    t.file("Data/Long Host Name.txt", "long");
    t.file("Data/long host name two.txt", "two");
    // A value inherited from the shell that starts the tests could make ordinary calls fail, so
    // the variable is cleared before each test as well as after it.
    unsetenv("VORK_FAULTS");
    Session("C=" + t.path());
  }
  void TearDown() override { unsetenv("VORK_FAULTS"); }

  // End of file is a read that succeeds with a count of zero, and that ends the loop. A failed
  // open and an empty file both return "", so a caller that must tell them apart passes error. A
  // read that fails midway returns the bytes that came before it.
  std::string ReadAll(const char* path, dos::Error* error = nullptr) {
    dos::Handle h;
    dos::Error e = dos::open(path, dos::kOpenRead, h);
    if (error) *error = e;
    if (e) return "";
    std::string out;
    // The small buffer makes even short files take several reads: the 20 bytes of new.txt need
    // five full ones and a sixth that returns nothing, so the position has to carry over between
    // calls.
    char buf[4];
    uint16_t done;
    while ((e = dos::read(h, buf, sizeof buf, done)) == dos::kOk && done) out.append(buf, done);
    if (error) *error = e;
    dos::close(h);
    return out;
  }
  // The first error wins, and the handle is closed even after a failed write. A write can succeed
  // and still be short, so the count is compared too and a shortfall becomes kWriteFault. The
  // count passed on has 16 bits: bytes must stay below 65536, and a longer string is cut by the
  // cast and ends as kWriteFault.
  dos::Error WriteFile(const char* path, const std::string& bytes) {
    dos::Handle h;
    if (dos::Error e = dos::create(path, 0, h)) return e;
    uint16_t done = 0;
    dos::Error e = dos::write(h, bytes.data(), static_cast<uint16_t>(bytes.size()), done);
    if (!e && done != bytes.size()) e = dos::kWriteFault;
    dos::Error c = dos::close(h);
    return e ? e : c;
  }
  Tree t;
};

TEST_F(Files, CreateWriteReadSeek) {
  ASSERT_EQ(WriteFile("C:\\DATA\\new.txt", "line one\r\nline two\r\n"), dos::kOk);
  EXPECT_EQ(t.read("Data/new.txt"), "line one\r\nline two\r\n") << "kept as written, CR LF and all";
  EXPECT_EQ(ReadAll("c:\\data\\NEW.TXT"), "line one\r\nline two\r\n");
  ASSERT_EQ(WriteFile("C:\\DATA\\NEW.TXT", "short"), dos::kOk);
  EXPECT_EQ(t.read("Data/new.txt"), "short") << "create replaces, under the host name it has";
  EXPECT_FALSE(t.exists("Data/NEW.TXT"));

  dos::Handle h;
  ASSERT_EQ(dos::open("C:\\DATA\\SONG.MOD", dos::kOpenReadWrite, h), dos::kOk);
  // DOS gives every program handles 0 to 4 for its standard devices, so the first file a program
  // opens itself cannot be below 5.
  EXPECT_GE(h, 5);
  uint32_t pos = 0;
  // Method 2 counts from the end: ten bytes less three is position 7, which leaves "789" to read.
  ASSERT_EQ(dos::seek(h, 2, -3, pos), dos::kOk);
  EXPECT_EQ(pos, 7u);
  char buf[8];
  uint16_t done = 0;
  ASSERT_EQ(dos::read(h, buf, sizeof buf, done), dos::kOk);
  EXPECT_EQ(std::string(buf, done), "789");
  ASSERT_EQ(dos::read(h, buf, sizeof buf, done), dos::kOk);
  EXPECT_EQ(done, 0) << "end of file";
  // Method 0 counts from the start. Writing "ab" at 4 turns the file into "0123ab6789" and leaves
  // the position at 6.
  ASSERT_EQ(dos::seek(h, 0, 4, pos), dos::kOk);
  ASSERT_EQ(dos::write(h, "ab", 2, done), dos::kOk);
  // Method 1 counts from the current position, so an offset of 0 moves nothing and just reports
  // where the handle stands.
  ASSERT_EQ(dos::seek(h, 1, 0, pos), dos::kOk);
  EXPECT_EQ(pos, 6u);
  // The position is 6 here, so the cut drops "6789" and leaves the "0123ab" checked after the
  // close.
  ASSERT_EQ(dos::write(h, "", 0, done), dos::kOk) << "a write of nothing cuts the file there";
  EXPECT_EQ(dos::seek(h, 3, 0, pos), dos::kInvalidFunction);
  EXPECT_EQ(dos::close(h), dos::kOk);
  EXPECT_EQ(t.read("Data/song.mod"), "0123ab");
  EXPECT_EQ(dos::close(h), dos::kInvalidHandle);
  EXPECT_EQ(dos::read(h, buf, 1, done), dos::kInvalidHandle);
  EXPECT_EQ(dos::write(77, buf, 1, done), dos::kInvalidHandle);
}

TEST_F(Files, HandlesAreReusedAndIndependent) {
  dos::Handle a, b, c;
  ASSERT_EQ(dos::open("C:\\DATA\\SONG.MOD", dos::kOpenRead, a), dos::kOk);
  ASSERT_EQ(dos::open("C:\\DATA\\SONG.MOD", dos::kOpenRead, b), dos::kOk);
  EXPECT_NE(a, b);
  char x;
  uint16_t done;
  ASSERT_EQ(dos::read(a, &x, 1, done), dos::kOk);
  ASSERT_EQ(dos::read(a, &x, 1, done), dos::kOk);
  // Handle a has moved on to position 2 by now; had the two shared a position, this read would
  // return '2'.
  ASSERT_EQ(dos::read(b, &x, 1, done), dos::kOk);
  EXPECT_EQ(x, '0') << "each handle has its own position";
  ASSERT_EQ(dos::close(a), dos::kOk);
  // With b still open, the number that a gave up is the lowest free one, and DOS hands out the
  // lowest free handle.
  ASSERT_EQ(dos::open("C:\\DATA\\SONG.MOD", dos::kOpenRead, c), dos::kOk);
  EXPECT_EQ(c, a);
  dos::close(b);
  dos::close(c);
}

TEST_F(Files, ConsoleHandles) {
  char buf[4];
  // Starting at 99 shows that the call itself sets the count to zero; a call that left it alone
  // would fail the check.
  uint16_t done = 99;
  EXPECT_EQ(dos::read(0, buf, sizeof buf, done), dos::kOk);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(dos::write(1, "", 0, done), dos::kOk);
  EXPECT_EQ(done, 0);
}

TEST_F(Files, ErrorsTable) {
  t.dir("Data/sub");
  struct Case {
    const char* what;
    dos::Error error;
    std::function<dos::Error()> call;
  };
  dos::Handle h;
  uint8_t attr;
  // The calls are wrapped in lambdas, so nothing runs until the loop below. The rows then run in
  // table order on one tree and share h and attr, so a row that changed the tree would be felt by
  // the rows after it.
  const Case cases[] = {
      {"open missing", dos::kFileNotFound, [&] { return dos::open("C:\\DATA\\NONE", 0, h); }},
      {"open in missing dir", dos::kPathNotFound,
       [&] { return dos::open("C:\\NONE\\SONG.MOD", 0, h); }},
      {"open a directory", dos::kAccessDenied, [&] { return dos::open("C:\\DATA\\SUB", 0, h); }},
      {"open read-only for writing", dos::kAccessDenied,
       [&] { return dos::open("C:\\DATA\\LOCKED.TXT", dos::kOpenWrite, h); }},
      {"open bad mode", dos::kInvalidAccess, [&] { return dos::open("C:\\DATA\\SONG.MOD", 3, h); }},
      {"open bad drive", dos::kInvalidDrive, [&] { return dos::open("K:\\X", 0, h); }},
      {"open a host name", dos::kFileNotFound,
       [&] { return dos::open("C:\\DATA\\Long Host Name.txt", 0, h); }},
      {"create over read-only", dos::kAccessDenied,
       [&] { return dos::create("C:\\DATA\\LOCKED.TXT", 0, h); }},
      {"create over a directory", dos::kAccessDenied,
       [&] { return dos::create("C:\\DATA\\SUB", 0, h); }},
      {"create in missing dir", dos::kPathNotFound,
       [&] { return dos::create("C:\\NONE\\A.TXT", 0, h); }},
      {"create a name DOS cannot hold", dos::kPathNotFound,
       [&] { return dos::create("C:\\DATA\\TOOLONGNAME.TXT", 0, h); }},
      {"create the root", dos::kAccessDenied, [&] { return dos::create("C:\\", 0, h); }},
      {"remove missing", dos::kFileNotFound, [&] { return dos::remove("C:\\DATA\\NONE"); }},
      {"remove read-only", dos::kAccessDenied, [&] { return dos::remove("C:\\DATA\\LOCKED.TXT"); }},
      {"remove a directory", dos::kAccessDenied, [&] { return dos::remove("C:\\DATA\\SUB"); }},
      {"rename onto existing", dos::kAccessDenied,
       [&] { return dos::rename("C:\\DATA\\SONG.MOD", "C:\\DATA\\LOCKED.TXT"); }},
      {"rename missing", dos::kFileNotFound,
       [&] { return dos::rename("C:\\DATA\\NONE", "C:\\DATA\\OTHER"); }},
      {"replace read-only", dos::kAccessDenied,
       [&] { return dos::replace("C:\\DATA\\SONG.MOD", "C:\\DATA\\LOCKED.TXT"); }},
      {"get_attr missing", dos::kFileNotFound,
       [&] { return dos::get_attr("C:\\DATA\\NONE", attr); }},
      {"make_dir existing", dos::kAccessDenied, [&] { return dos::make_dir("C:\\DATA\\SUB"); }},
      {"make_dir over a file", dos::kAccessDenied,
       [&] { return dos::make_dir("C:\\DATA\\SONG.MOD"); }},
      {"remove_dir not empty", dos::kAccessDenied,
       [&] {
         // SUB is empty until this row runs; the file that makes the removal fail is added just
         // before the call.
         t.file("Data/sub/x");
         return dos::remove_dir("C:\\DATA\\SUB");
       }},
      {"remove_dir a file", dos::kPathNotFound,
       [&] { return dos::remove_dir("C:\\DATA\\SONG.MOD"); }},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.error) << c.what;
  // These two files were the targets and sources of the refused create, rename, remove and replace
  // calls, so their contents show that a refusal comes before any damage.
  EXPECT_EQ(t.read("Data/locked.txt"), "keep");
  EXPECT_EQ(t.read("Data/song.mod"), "0123456789");
}

TEST_F(Files, AttributesRenameReplaceDirectories) {
  uint8_t attr = 0;
  ASSERT_EQ(dos::get_attr("C:\\DATA\\LOCKED.TXT", attr), dos::kOk);
  // The comparison is exact, so a missing archive bit fails as surely as an extra one.
  EXPECT_EQ(attr, dos::kAttrReadOnly | dos::kAttrArchive);
  ASSERT_EQ(dos::get_attr("C:\\DATA", attr), dos::kOk);
  EXPECT_EQ(attr, dos::kAttrDirectory);
  ASSERT_EQ(dos::get_attr("C:\\", attr), dos::kOk);
  EXPECT_EQ(attr, dos::kAttrDirectory);

  // A rename may cross directories on the same drive. The new host name keeps the case it was
  // given, so the file is looked for as Tune.mod and not TUNE.MOD.
  ASSERT_EQ(dos::rename("C:\\DATA\\SONG.MOD", "C:\\Tune.mod"), dos::kOk);
  EXPECT_EQ(t.read("Tune.mod"), "0123456789");
  EXPECT_FALSE(t.exists("Data/song.mod"));

  ASSERT_EQ(WriteFile("C:\\DATA\\CFG.TMP", "new settings"), dos::kOk);
  ASSERT_EQ(WriteFile("C:\\DATA\\CFG.TXT", "old settings"), dos::kOk);
  ASSERT_EQ(dos::replace("C:\\DATA\\CFG.TMP", "C:\\DATA\\CFG.TXT"), dos::kOk);
  EXPECT_EQ(t.read("Data/CFG.TXT"), "new settings");
  EXPECT_FALSE(t.exists("Data/CFG.TMP"));
  ASSERT_EQ(WriteFile("C:\\DATA\\A.TMP", "a"), dos::kOk);
  // FRESH.TXT does not exist yet: replace then acts as a plain rename instead of failing for want
  // of a target.
  ASSERT_EQ(dos::replace("C:\\DATA\\A.TMP", "C:\\DATA\\FRESH.TXT"), dos::kOk);
  EXPECT_EQ(t.read("Data/FRESH.TXT"), "a");

  ASSERT_EQ(dos::make_dir("C:\\DATA\\Made"), dos::kOk);
  EXPECT_TRUE(t.exists("Data/Made"));
  // The directory has to be current for the next call to be refused with kCurrentDirectory, and
  // has to be left again before it can be removed.
  ASSERT_EQ(dos::change_dir("C:\\DATA\\MADE"), dos::kOk);
  EXPECT_EQ(dos::remove_dir("C:\\DATA\\MADE"), dos::kCurrentDirectory);
  ASSERT_EQ(dos::change_dir("C:\\"), dos::kOk);
  EXPECT_EQ(dos::remove_dir("C:\\DATA\\MADE"), dos::kOk);
  EXPECT_FALSE(t.exists("Data/Made"));
}

TEST_F(Files, AliasesReachTheirHostFiles) {
  // Candidate 0 is the alias a name asks for first. It is the one the file really has only as long
  // as no older entry in the directory holds it.
  const std::string one = "C:\\DATA\\" + dosfs::alias_candidate("Long Host Name.txt", 0);
  const std::string two = "C:\\DATA\\" + dosfs::alias_candidate("long host name two.txt", 0);
  EXPECT_EQ(ReadAll(one.c_str()), "long");
  EXPECT_EQ(ReadAll(two.c_str()), "two");
  // Creating through an alias has to rewrite the file behind it. Taking the alias as a new name
  // would leave a second file in Data, which the check on the alias name below would find.
  ASSERT_EQ(WriteFile(two.c_str(), "rewritten"), dos::kOk);
  EXPECT_EQ(t.read("Data/long host name two.txt"), "rewritten");
  EXPECT_FALSE(t.exists("Data/" + dosfs::alias_candidate("long host name two.txt", 0)));
  ASSERT_EQ(dos::remove(one.c_str()), dos::kOk);
  EXPECT_FALSE(t.exists("Data/Long Host Name.txt"));
}

// What another process, with its own session made from VORK_DRIVES, reads
// through a DOS path.
std::string OtherProcessReads(const std::string& dos_path, int* status = nullptr) {
  // Dropping VORK_SESSION makes the child build its own session from VORK_DRIVES, which the caller
  // must have set before. The single quotes keep the shell from touching the backslashes and
  // spaces, so the path must not contain a single quote.
  std::string cmd = std::string("env -u VORK_SESSION " DOS_TYPE_FIXTURE " '") + dos_path + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "popen failed";
  std::string out;
  char buf[128];
  for (size_t got; (got = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, got);
  // pclose waits for the child and yields its wait status, from which WEXITSTATUS takes the exit
  // code. The status is left untouched when popen fails.
  int st = pclose(p);
  if (status) *status = WEXITSTATUS(st);
  return out;
}

// Names that sort before it, and names that ask for the same readable part,
// come and go: the alias stays on its file here, after a restart and in
// another process. Once the file is gone its alias opens nothing.
TEST_F(Files, AnAliasStaysOnItsFileWhileOtherNamesComeAndGo) {
  t.dir("stay");
  t.file("stay/long name b.mod", "b");
  t.dir("stay/My Long Directory");
  t.file("stay/My Long Directory/IN.MOD", "in");
  // The aliases are taken from a listing, as a program would get them, and then kept as fixed
  // strings for the rest of the test.
  std::vector<std::string> mods = Names("C:\\STAY\\*.MOD", 0);
  std::vector<std::string> dirs = Names("C:\\STAY\\MY*", dos::kAttrDirectory);
  ASSERT_EQ(mods.size(), 1u);
  ASSERT_EQ(dirs.size(), 1u);
  const std::string file = "C:\\STAY\\" + mods[0];
  const std::string in_dir = "C:\\STAY\\" + dirs[0] + "\\IN.MOD";
  setenv("VORK_DRIVES", ("C=" + t.path()).c_str(), 1);

  // Some of these sort before "long name b.mod", some share its first letters, and one differs
  // from it only in case; each could push it off its alias if aliases were given out by sort
  // order.
  const char* others[] = {"long name a.mod", "long name 0.mod", "Long.mod",   "a.mod",
                          "LONG NAME B.MOD", "long name b.xm",  "long-name-b.mod"};
  auto check = [&](const std::string& when) {
    EXPECT_EQ(ReadAll(file.c_str()), "b") << when;
    EXPECT_EQ(ReadAll(in_dir.c_str()), "in") << when;
    EXPECT_EQ(OtherProcessReads(file), "b") << when << ", in another process";
    EXPECT_EQ(OtherProcessReads(in_dir), "in") << when << ", in another process";
  };
  check("at first");
  // Each file holds its own name, so if the alias slips to another file the failed comparison
  // shows which one it reached.
  for (const char* n : others) t.file(std::string("stay/") + n, n);
  t.dir("stay/My Long Archive");
  t.file("stay/My Long Archive/IN.MOD", "other");
  check("with names before it");
  // A new session on the same tree stands for the restart: whatever the old one remembered about
  // names must not be needed to find the alias again.
  Session("C=" + t.path());
  check("after a restart");
  for (const char* n : others) ASSERT_EQ(unlink(t.at(std::string("stay/") + n).c_str()), 0);
  check("with those names gone");

  ASSERT_EQ(unlink(t.at("stay/long name b.mod").c_str()), 0);
  ASSERT_EQ(unlink(t.at("stay/My Long Directory/IN.MOD").c_str()), 0);
  ASSERT_EQ(rmdir(t.at("stay/My Long Directory").c_str()), 0);
  // This name has the same readable part as the deleted one, so it is the likeliest to be taken
  // for it when the old alias is opened.
  t.file("stay/long name c.mod", "c");
  dos::Error e = dos::kOk;
  EXPECT_EQ(ReadAll(file.c_str(), &e), "");
  EXPECT_EQ(e, dos::kFileNotFound);
  EXPECT_EQ(ReadAll(in_dir.c_str(), &e), "");
  // The missing part is a directory in the middle of the path, hence kPathNotFound; for the file
  // above, only the last part was missing, hence kFileNotFound.
  EXPECT_EQ(e, dos::kPathNotFound);
  int status = 0;
  // 2 is the DOS error code for file not found, so the other process fails for the same reason as
  // this one.
  EXPECT_EQ(OtherProcessReads(file, &status), "error 2\n");
  EXPECT_EQ(status, 1);
  unsetenv("VORK_DRIVES");
}

// Two host names that ask for the same alias: the file that was there first
// keeps it when the other comes, whichever sorts first.
TEST_F(Files, TheFileThereFirstKeepsAnAliasAskedForTwice) {
  // The whole test rests on these two names colliding. If the hash changed, this would stop the
  // test rather than let it pass without a collision.
  ASSERT_EQ(dosfs::alias_candidate("song 166.mod", 0), dosfs::alias_candidate("song 835.mod", 0));
  const std::string shared = dosfs::alias_candidate("song 166.mod", 0);
  struct Case {
    const char *first, *second;
  };
  const Case cases[] = {{"song 166.mod", "song 835.mod"}, {"song 835.mod", "song 166.mod"}};
  for (const Case& c : cases) {
    // Each order needs a tree of its own, since what counts is which file was created first.
    Tree d;
    d.file(c.first, "first");
    struct statx sx;
    // Age is decided by birth time. statx can succeed without having one, so the returned mask has
    // to be checked as well as the result.
    if (statx(AT_FDCWD, d.at(c.first).c_str(), 0, STATX_BTIME, &sx) != 0 ||
        !(sx.stx_mask & STATX_BTIME))
      GTEST_SKIP() << "no birth times on this file system";
    Session("C=" + d.path());
    EXPECT_EQ(ReadAll(("C:\\" + shared).c_str()), "first") << c.first;
    // Birth times come from the kernel's coarse clock: a file made in the
    // same tick would tie, and the tie goes by inode, which a freed one
    // reused can turn around.
    usleep(30000);
    d.file(c.second, "second");
    EXPECT_EQ(ReadAll(("C:\\" + shared).c_str()), "first") << c.first << ", then " << c.second;
    EXPECT_EQ(ReadAll(("C:\\" + dosfs::alias_candidate(c.second, 1)).c_str()), "second")
        << c.second << " goes on to its second alias";
    setenv("VORK_DRIVES", ("C=" + d.path()).c_str(), 1);
    EXPECT_EQ(OtherProcessReads("C:\\" + shared), "first") << "in another process";
    unsetenv("VORK_DRIVES");
  }
  // The last pass left C: on a tree that went out of scope with the loop, so the drive is put back
  // on the fixture's own.
  Session("C=" + t.path());
}

// Another process, with its own session made from the same mounts, finds
// the same host file through the same alias.
TEST_F(Files, AliasesAgreeAcrossProcesses) {
  t.dir("many");
  for (int i = 0; i < 30; ++i)
    t.file("many/Module number " + std::to_string(i) + ".mod", "content " + std::to_string(i));
  // Differs from "Module number 7.mod" only in case. The host keeps both, so DOS must show two
  // names: 30 files and this one make the 31 expected below.
  t.file("many/module number 7.MOD", "case twin");
  std::vector<std::string> names = Names("C:\\MANY\\*.MOD", 0);
  ASSERT_EQ(names.size(), 31u);
  setenv("VORK_DRIVES", ("C=" + t.path()).c_str(), 1);
  // The first, a middle and the last of the 31 listed names.
  for (const std::string& n : {names[0], names[12], names[30]}) {
    std::string mine = ReadAll(("C:\\MANY\\" + n).c_str());
    std::string cmd = std::string("env -u VORK_SESSION " DOS_TYPE_FIXTURE " 'C:\\MANY\\") + n + "'";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[128];
    size_t got = fread(buf, 1, sizeof buf, p);
    EXPECT_EQ(WEXITSTATUS(pclose(p)), 0) << n;
    EXPECT_EQ(std::string(buf, got), mine) << n;
    // Without this, two processes that both failed to read anything would agree and pass.
    EXPECT_FALSE(mine.empty()) << n;
  }
}

TEST_F(Files, InjectedFaults) {
  ASSERT_EQ(WriteFile("C:\\DATA\\BAD.DAT", "data"), dos::kOk);
  // The text after the colon in faults need only match part of the path: "BAD" and "Data/BAD" both
  // hit Data/BAD.DAT. The last two fields count only in rows where create succeeds.
  struct Case {
    const char* faults;
    dos::Error open_read, read, create, write;
    uint16_t written;
  };
  const Case cases[] = {
      {"read:BAD.DAT", dos::kOk, dos::kReadFault, dos::kOk, dos::kOk, 4},
      {"write:BAD", dos::kOk, dos::kOk, dos::kWriteFault, dos::kOk, 0},
      {"full:Data/BAD", dos::kOk, dos::kOk, dos::kAccessDenied, dos::kOk, 0},
      {"read:elsewhere,write:nowhere", dos::kOk, dos::kOk, dos::kOk, dos::kOk, 4},
  };
  for (const Case& c : cases) {
    // The order matters: the file is restored with faults off, or the setup itself would be
    // refused, and the faults are switched on before the open that is to meet them.
    unsetenv("VORK_FAULTS");
    ASSERT_EQ(WriteFile("C:\\DATA\\BAD.DAT", "data"), dos::kOk);
    setenv("VORK_FAULTS", c.faults, 1);
    dos::Handle h;
    char buf[8];
    uint16_t done = 0;
    ASSERT_EQ(dos::open("C:\\DATA\\BAD.DAT", dos::kOpenRead, h), c.open_read) << c.faults;
    EXPECT_EQ(dos::read(h, buf, sizeof buf, done), c.read) << c.faults;
    dos::close(h);
    EXPECT_EQ(dos::create("C:\\DATA\\BAD.DAT", 0, h), c.create) << c.faults;
    if (c.create == dos::kOk) {
      EXPECT_EQ(dos::write(h, "data", 4, done), c.write) << c.faults;
      EXPECT_EQ(done, c.written) << c.faults;
      dos::close(h);
    } else {
      EXPECT_EQ(t.read("Data/BAD.DAT"), "data") << "a refused create loses nothing";
    }
  }
  // A full disk stops a write short, as DOS reports it.
  unsetenv("VORK_FAULTS");
  dos::Handle h;
  ASSERT_EQ(dos::open("C:\\DATA\\BAD.DAT", dos::kOpenWrite, h), dos::kOk);
  // h was opened before the fault was set and h2 is opened after it. Both stay on the same file,
  // so their different results below can only come from the moment of opening.
  setenv("VORK_FAULTS", "full:BAD.DAT", 1);
  dos::Handle h2;
  ASSERT_EQ(dos::open("C:\\DATA\\BAD.DAT", dos::kOpenWrite, h2), dos::kOk);
  // Any value but 0 would do; it shows that the write reports a count of zero itself. The call
  // still returns kOk, so a caller notices a full disk only by comparing the count.
  uint16_t done = 9;
  EXPECT_EQ(dos::write(h2, "more", 4, done), dos::kOk);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(dos::write(h, "mo", 2, done), dos::kOk) << "faults are fixed when a file is opened";
  EXPECT_EQ(done, 2);
  dos::close(h);
  dos::close(h2);
}

// Looks at the host directory directly and so also sees files that the DOS listing leaves out. The
// iterator's order is unspecified; sorting lets two results be compared with ==.
std::vector<std::string> HostNames(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Returns 0 when the file cannot be examined, which no expected mode equals. stat follows links,
// so for a link this is the mode of its target.
mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Writes bytes to a replacement for path, then either commits it or closes it, which discards it.
// The error returned is that of the create or of the final commit or close.
dos::Error WriteReplacement(const char* path, const std::string& bytes, bool commit) {
  dos::Handle h;
  if (dos::Error e = dos::create_replacement(path, h)) return e;
  uint16_t done = 0;
  dos::write(h, bytes.data(), static_cast<uint16_t>(bytes.size()), done);
  return commit ? dos::commit(h) : dos::close(h);
}

TEST_F(Files, AReplacementTakesThePlaceOfTheFileWholeOrNotAtAll) {
  ASSERT_EQ(WriteFile("C:\\DATA\\CFG.TXT", "old settings"), dos::kOk);
  // 0600 is narrower than the 0644 a new file gets under the common umask, so finding it after the
  // commit shows that the mode came from the old file.
  chmod(t.at("Data/CFG.TXT").c_str(), 0600);
  // A temporary a killed program left: never listed, never in the way.
  t.file("Data/.vork-save-leftover1234-CFG.TXT", "half");
  std::vector<std::string> listed = Names("C:\\DATA\\*.*", 0x3F);
  std::vector<std::string> host = HostNames(t.at("Data"));

  dos::Handle h;
  ASSERT_EQ(dos::create_replacement("C:\\DATA\\CFG.TXT", h), dos::kOk);
  uint16_t done = 0;
  ASSERT_EQ(dos::write(h, "new settings", 12, done), dos::kOk);
  EXPECT_EQ(t.read("Data/CFG.TXT"), "old settings") << "not before the commit";
  EXPECT_EQ(Names("C:\\DATA\\*.*", 0x3F), listed) << "the new file is never listed";
  ASSERT_EQ(dos::commit(h), dos::kOk);
  EXPECT_EQ(t.read("Data/CFG.TXT"), "new settings");
  EXPECT_EQ(ModeOf(t.at("Data/CFG.TXT")), 0600u) << "the mode is kept";
  std::erase(host, ".vork-save-leftover1234-CFG.TXT");  // what was left is cleared away
  EXPECT_EQ(HostNames(t.at("Data")), host);
  // The first listing was taken while the leftover existed and this one after it was cleared, so
  // their being equal also shows that it was never in either.
  EXPECT_EQ(Names("C:\\DATA\\*.*", 0x3F), listed);

  ASSERT_EQ(WriteReplacement("C:\\DATA\\CFG.TXT", "thrown away", false), dos::kOk);
  EXPECT_EQ(t.read("Data/CFG.TXT"), "new settings") << "closed without commit";
  // The discarded replacement must take its temporary with it: one extra host name would make the
  // lists differ.
  EXPECT_EQ(HostNames(t.at("Data")), host);

  // A new file: as the umask makes it, but never one others may write.
  const struct {
    // The mode is 0666 without the umask bits and without write for group and others: 027 gives
    // 0640, while 002 would give 0664 and ends as 0644.
    mode_t umask, mode;
  } fresh[] = {{022, 0644}, {002, 0644}, {0, 0644}, {077, 0600}, {027, 0640}};
  for (const auto& c : fresh) {
    SCOPED_TRACE(c.umask);
    // The file must be gone before each round, or the replacement would keep the mode of the round
    // before and the umask would not count.
    std::filesystem::remove(t.at("Data/FRESH.TXT"));
    mode_t was = umask(c.umask);
    dos::Error e = WriteReplacement("C:\\DATA\\FRESH.TXT", "fresh", true);
    // The umask belongs to the whole process, so it is restored before the ASSERT that could leave
    // the test.
    umask(was);
    ASSERT_EQ(e, dos::kOk);
    EXPECT_EQ(t.read("Data/FRESH.TXT"), "fresh");
    EXPECT_EQ(ModeOf(t.at("Data/FRESH.TXT")), c.mode);
  }
}

// A FIFO, a device or a socket under a file's name is a file that cannot be
// opened; none is ever waited on.
TEST_F(Files, OnlyPlainFilesAreOpened) {
  // Nobody holds the other end of this FIFO, so a plain blocking open for reading or for writing
  // would hang the test instead of failing it.
  ASSERT_EQ(mkfifo(t.at("Data/pipe.txt").c_str(), 0666), 0);
  // Here the name is a link and the device lies behind it, so the type that decides is that of the
  // target.
  ASSERT_EQ(symlink("/dev/zero", t.at("Data/zero.txt").c_str()), 0);
  for (const char* path : {"C:\\DATA\\PIPE.TXT", "C:\\DATA\\ZERO.TXT"}) {
    SCOPED_TRACE(path);
    dos::Handle h;
    for (uint8_t mode : {dos::kOpenRead, dos::kOpenWrite, dos::kOpenReadWrite})
      EXPECT_EQ(dos::open(path, mode, h), dos::kAccessDenied);
    EXPECT_EQ(dos::create(path, 0, h), dos::kAccessDenied);
    EXPECT_EQ(dos::create_replacement(path, h), dos::kAccessDenied);
  }
  struct stat st;
  // The pipe must still be a pipe: a create or replacement that put an ordinary file in its place
  // would show here.
  ASSERT_EQ(lstat(t.at("Data/pipe.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(Files, NoLinkAnotherUserOwnsIsFollowedForWriting) {
  t.file("letter.txt", "the user's own");
  t.file("Data/notes.txt", "notes");
  ASSERT_EQ(symlink(t.at("Data/notes.txt").c_str(), t.at("Data/mine.txt").c_str()), 0);
  ASSERT_EQ(WriteFile("C:\\DATA\\MINE.TXT", "through the user's own link"), dos::kOk);
  EXPECT_EQ(t.read("Data/notes.txt"), "through the user's own link");
  // The replacement has to be put in place at the link's target. Renaming it over the link itself
  // would leave notes.txt with its old text and turn mine.txt into a plain file.
  ASSERT_EQ(WriteReplacement("C:\\DATA\\MINE.TXT", "saved at the target", true), dos::kOk);
  EXPECT_EQ(t.read("Data/notes.txt"), "saved at the target");
  struct stat st;
  ASSERT_EQ(lstat(t.at("Data/mine.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";

  if (!vt::CanSwitchUsers()) GTEST_SKIP() << "needs root to plant another user's link";
  // One target exists and the other does not. Following the link would overwrite the first, and
  // would create the second at a place another user picked.
  for (const char* target : {"letter.txt", "nothing-yet.txt"}) {
    SCOPED_TRACE(target);
    std::filesystem::remove(t.at("Data/trap.txt"));
    ASSERT_EQ(symlink(t.at(target).c_str(), t.at("Data/trap.txt").c_str()), 0);
    // lchown changes the owner of the link itself; chown would follow it and give away the target,
    // or fail where there is none.
    ASSERT_EQ(lchown(t.at("Data/trap.txt").c_str(), vt::kOtherUser, vt::kOtherUser), 0);
    dos::Handle h;
    EXPECT_EQ(dos::create("C:\\DATA\\TRAP.TXT", 0, h), dos::kAccessDenied);
    EXPECT_EQ(dos::open("C:\\DATA\\TRAP.TXT", dos::kOpenWrite, h), dos::kAccessDenied);
    // The link is the other user's: a replacement neither writes through it
    // nor takes its place.
    EXPECT_EQ(WriteReplacement("C:\\DATA\\TRAP.TXT", "saved", true), dos::kAccessDenied);
    ASSERT_EQ(lstat(t.at("Data/trap.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(st.st_uid, vt::kOtherUser);
  }
  EXPECT_EQ(t.read("letter.txt"), "the user's own");
  EXPECT_FALSE(t.exists("nothing-yet.txt"));
}

// An in-place write goes only to a file of the user's own with one link: a
// second name of it may lie where someone else chose. Reading it is fine.
TEST_F(Files, AFileWithASecondLinkIsReadButNeverWrittenInPlace) {
  t.file("Data/twice.txt", "the user's own");
  t.dir("elsewhere");
  // Both names now lead to one inode with a link count of 2, so a write through either would
  // change what the other shows.
  ASSERT_EQ(link(t.at("Data/twice.txt").c_str(), t.at("elsewhere/precious.txt").c_str()), 0);
  EXPECT_EQ(ReadAll("C:\\DATA\\TWICE.TXT"), "the user's own");
  dos::Handle h;
  EXPECT_EQ(dos::create("C:\\DATA\\TWICE.TXT", 0, h), dos::kAccessDenied);
  EXPECT_EQ(dos::open("C:\\DATA\\TWICE.TXT", dos::kOpenWrite, h), dos::kAccessDenied);
  EXPECT_EQ(dos::open("C:\\DATA\\TWICE.TXT", dos::kOpenReadWrite, h), dos::kAccessDenied);
  EXPECT_EQ(t.read("elsewhere/precious.txt"), "the user's own");
}

// Another user's file that the host would let anyone write, and their link
// to a directory of the user's: nothing this process does writes, cuts,
// moves or deletes the one, or goes through the other.
TEST_F(Files, AnotherUsersFileAndLinksAreNeverWrittenMovedOrDeleted) {
  if (!vt::CanSwitchUsers()) GTEST_SKIP() << "needs root to make another user's files";
  t.dir("own");
  // The directory behind the link is the user's own, so the refusal of the create through it has
  // to come from who owns the link.
  ASSERT_EQ(symlink(t.at("own").c_str(), t.at("Data/THEIRS").c_str()), 0);
  ASSERT_EQ(lchown(t.at("Data/THEIRS").c_str(), vt::kOtherUser, vt::kOtherUser), 0);
  t.file("Data/mine.txt", "the user's own");
  struct Case {
    const char* what;
    std::function<dos::Error()> act;
  } cases[] = {
      {"create over it", [] { dos::Handle h; return dos::create("C:\\DATA\\THEIRS.TXT", 0, h); }},
      {"open to write", [] { dos::Handle h; return dos::open("C:\\DATA\\THEIRS.TXT", dos::kOpenWrite, h); }},
      {"delete", [] { return dos::remove("C:\\DATA\\THEIRS.TXT"); }},
      {"rename", [] { return dos::rename("C:\\DATA\\THEIRS.TXT", "C:\\DATA\\MOVED.TXT"); }},
      {"replace it", [] { return dos::replace("C:\\DATA\\MINE.TXT", "C:\\DATA\\THEIRS.TXT"); }},
      {"create through their directory link",
       [] { dos::Handle h; return dos::create("C:\\DATA\\THEIRS\\NEW.TXT", 0, h); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The file is set up again for each row, so a row that did damage does not spoil the ones
    // after it.
    t.file("Data/theirs.txt", "their words");
    ASSERT_EQ(chown(t.at("Data/theirs.txt").c_str(), vt::kOtherUser, vt::kOtherUser), 0);
    // The mode lets anyone write, so the host would not stop these calls; the refusal has to come
    // from the check of the owner.
    chmod(t.at("Data/theirs.txt").c_str(), 0666);
    EXPECT_EQ(c.act(), dos::kAccessDenied);
    // Zeroed so that a failed lstat leaves owner 0 for the next check, not an arbitrary value.
    struct stat st {};
    EXPECT_EQ(lstat(t.at("Data/theirs.txt").c_str(), &st), 0) << "still there";
    EXPECT_EQ(st.st_uid, vt::kOtherUser);
    EXPECT_EQ(t.read("Data/theirs.txt"), "their words");
    EXPECT_EQ(t.read("Data/mine.txt"), "the user's own");
    EXPECT_FALSE(t.exists("Data/MOVED.TXT"));
    // Removed after the check, so that a rename that wrongly went through is reported for its own
    // row and not again for the later ones.
    std::filesystem::remove(t.at("Data/MOVED.TXT"));
    EXPECT_FALSE(t.exists("own/NEW.TXT"));
  }
}

}  // namespace
