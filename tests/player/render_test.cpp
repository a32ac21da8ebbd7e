// SPDX-License-Identifier: GPL-2.0-or-later
// The player rendering to WAV: what a listener would hear.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "outside/player/decoder.h"
#include "outside/player/settings.h"
#include "tests/support/headless.h"
#include "tests/support/users.h"

namespace {

using fixtures::HostIo;
using fixtures::Wav;

// Modules built in memory are written to a scratch tree, played with a command tail through
// dmp::RunPlayer, and judged by the WAV, the message lines and the exit status. The usual
// yardstick is the player itself: a module is first rendered alone, and the bytes of a list or an
// archive must equal those renders joined end to end. The fake host in io carries the current
// directory, the environment and the printed lines from one run to the next, so a test that
// changes them affects its own later runs. The tests after this fixture's leave the player out and
// drive dmp::Decoder directly.
class Render : public ::testing::Test {
 protected:
  vt::TempTree tree;
  HostIo io;
  std::string wav_path;

  // DMP_WAV sends the sound to a file; a test that wants a device erases it. Bare names on the
  // command tail resolve because the current directory is the scratch tree where Put writes.
  // GoogleTest builds a fresh fixture for each test, so changes to io end with the test.
  void SetUp() override {
    io.cwd = tree.path();
    wav_path = tree.path() + "/out.wav";
    io.env["DMP_WAV"] = wav_path;
  }
  // Writes under the scratch tree even after a test has pointed io.cwd elsewhere. Tests put one
  // name several times and count on the later bytes replacing the earlier ones.
  std::string Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    fixtures::WriteFile(tree.path() + "/" + name, bytes);
    return name;
  }
  // Clears the lines first, so Count afterwards sees this run only. Each run writes to the same
  // path, and the returned Wav is read before the next run starts, so a test can hold several
  // results side by side. A readable WAV is expected even with status 1; runs that may leave none
  // call dmp::RunPlayer directly.
  Wav Play(const std::string& tail, int expect_rc = 0) {
    io.lines.clear();
    EXPECT_EQ(dmp::RunPlayer(tail, io), expect_rc) << tail;
    Wav wav;
    EXPECT_TRUE(fixtures::ReadWav(wav_path, wav)) << tail;
    return wav;
  }
  // Counts lines, not occurrences: a line holding the needle twice counts once. The needle may
  // stand anywhere in the line, so "Skipping" alone takes in skips for whatever reason.
  size_t Count(const std::string& needle) const {
    return static_cast<size_t>(std::count_if(io.lines.begin(), io.lines.end(), [&](const std::string& l) {
      return l.find(needle) != std::string::npos;
    }));
  }
};

// libopenmpt lets the last notes ring out briefly after the song's end.
void ExpectRows(size_t frames, double rows, int rate) {
  // The bounds are uneven: at most a sixth of a row may be missing, while 0.15 s may be added for
  // the ringing out. For 16 rows at 8000 Hz that is up to 1200 frames beyond the 16 rows.
  double want = rows * fixtures::RowFrames(rate);
  EXPECT_GE(static_cast<double>(frames), want - fixtures::RowFrames(rate) / 6.0);
  EXPECT_LE(static_cast<double>(frames), want + rate * 0.15);
}

// Root mean square of one channel over the frames from `from` up to, not including, `to`. `to` is
// cut back to the end of the recording, and an empty range gives 0 instead of a division by zero.
double Rms(const Wav& w, size_t from, size_t to, int channel) {
  double sum = 0;
  to = std::min(to, w.frames());
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(w.sample(i, channel)) * w.sample(i, channel);
  return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
}

// The same 16-row module gives 16 rows with -L and 32 without it, so the repeat is exactly one
// more pass.
TEST_F(Render, LengthIsTheSongAndTheLoopAddsARepeatThatFades) {
  Put("A.MOD", fixtures::TestMod(12, 16));
  const int rate = 8000, row = fixtures::RowFrames(rate);
  Wav once = Play(" A.MOD -S8000 -L");
  EXPECT_EQ(once.rate, rate);
  ExpectRows(once.frames(), 16, rate);
  Wav looped = Play(" A.MOD -S8000");
  ExpectRows(looped.frames(), 32, rate);
  // The second pass is the first one, fading: quieter at its end.
  size_t end = looped.frames();
  // The last two rows of both renders hold the same notes, so the difference in level is the fade
  // alone; it must have taken away more than half.
  EXPECT_LT(Rms(looped, end - 2 * row, end, 0), 0.5 * Rms(once, once.frames() - 2 * row, once.frames(), 0));
  // The tail must be clearly audible without the fade, or the comparison above would be one of
  // near silence with near silence.
  EXPECT_GT(Rms(once, once.frames() - 2 * row, once.frames(), 0), 100);
}

TEST_F(Render, SilenceWhereThePatternIsEmpty) {
  const int rate = 8000, row = fixtures::RowFrames(rate);
  for (const char* name : {"A.MOD", "A.S3M"}) {
    SCOPED_TRACE(name);
    // The third character tells the two names apart: 'M' in A.MOD, 'S' in A.S3M.
    Put(name, name[2] == 'M' ? fixtures::TestMod(12, 64) : fixtures::TestS3m(12, 64));
    Wav w = Play(std::string(" ") + name + " -S8000 -L");
    ExpectRows(w.frames(), 64, rate);
    // The two channels are added so that the sound counts on whichever side it lies.
    EXPECT_GT(Rms(w, 0, 16 * row, 0) + Rms(w, 0, 16 * row, 1), 500);
    int loudest = 0;
    // Starts at row 18, not 16: the two rows between are left unchecked, which gives the last
    // sound room to die away. From there to the end, ringing out included, the samples must be
    // exactly zero.
    for (size_t i = 18 * static_cast<size_t>(row); i < w.frames(); ++i)
      loudest = std::max({loudest, std::abs(w.sample(i, 0)), std::abs(w.sample(i, 1))});
    EXPECT_EQ(loudest, 0);
  }
}

TEST_F(Render, ListPlaysInItsOrderAndGetsFromTheProgramDirectory) {
  std::vector<std::vector<uint8_t>> refs;
  for (int i = 0; i < 3; ++i) {
    std::string name = "M" + std::to_string(i) + ".MOD";
    // Pitch and length both differ, with 8, 12 and 16 rows, so a wrong order cannot yield the same
    // bytes.
    Put(name, fixtures::TestMod(12 + 3 * i, 8 + 4 * i));
    refs.push_back(Play(" " + name + " -S8000 -L").data);
  }
  // The three lines end in three ways: CR LF, LF alone, and nothing at the end of the file. Each
  // must still give its entry.
  Put("LIST.TMP", {'M', '2', '.', 'M', 'O', 'D', '\r', '\n', 'M', '0', '.', 'M', 'O', 'D', '\n', 'M', '1', '.',
                   'M', 'O', 'D'});
  Wav w = Play(" @LIST.TMP -S8000 -L");
  // The list reads M2, M0, M1. Comparing whole byte strings also shows that nothing is inserted
  // between entries and that one entry leaves no trace in the sound of the next.
  std::vector<uint8_t> expect = refs[2];
  expect.insert(expect.end(), refs[0].begin(), refs[0].end());
  expect.insert(expect.end(), refs[1].begin(), refs[1].end());
  EXPECT_EQ(w.data, expect);
  EXPECT_EQ(Count("Skipping"), 0u);

  // Not in the current directory: the player's own.
  vt::TempTree elsewhere;
  // From here the scratch tree is the program directory and the current directory is empty. Put
  // still writes into the tree, and the WAV path is absolute, so both go on working.
  io.cwd = elsewhere.path();
  io.program_dir = tree.path();
  // The same module as in the first round of the loop above, so refs[0] remains its reference.
  Put("M0.MOD", fixtures::TestMod(12, 8));
  std::string list = tree.path() + "/M0.MOD\r\n";
  fixtures::WriteFile(tree.path() + "/ONLY.TMP", std::vector<uint8_t>(list.begin(), list.end()));
  EXPECT_EQ(Play(" @ONLY.TMP -S8000 -L").data, refs[0]);
}

TEST_F(Render, RandomOrderPlaysEachEntryOnce) {
  const int n = 5;
  std::vector<std::vector<uint8_t>> refs;
  std::string list;
  for (int i = 0; i < n; ++i) {
    std::string name = "R" + std::to_string(i) + ".MOD";
    Put(name, fixtures::TestMod(12 + 2 * i, 4 + 2 * i));
    refs.push_back(Play(" " + name + " -S8000 -L").data);
    list += name + "\r\n";
  }
  Put("LIST.TMP", std::vector<uint8_t>(list.begin(), list.end()));
  // One seed may well leave the list in its written order, as 1 in 120 orders of five entries
  // does, so a change is asked of the eight seeds together, not of each.
  bool some_order_changed = false;
  for (int seed = 1; seed <= 8; ++seed) {
    io.env["DMP_SEED"] = std::to_string(seed);
    Wav w = Play(" @LIST.TMP -S8000 -L -O");
    // Take the modules off the front one by one: each must be there once.
    std::vector<bool> used(n, false);
    std::vector<int> order;
    size_t at = 0;
    // Each round finds the unused reference that matches at `at` and steps over it. The length
    // check comes before std::equal, which would otherwise read past the end of the WAV data. An
    // entry played twice finds its reference already used and ends in the assertion.
    while (at < w.data.size()) {
      int found = -1;
      for (int i = 0; i < n && found < 0; ++i)
        if (!used[static_cast<size_t>(i)] && at + refs[static_cast<size_t>(i)].size() <= w.data.size() &&
            std::equal(refs[static_cast<size_t>(i)].begin(), refs[static_cast<size_t>(i)].end(), w.data.begin() + static_cast<long>(at)))
          found = i;
      // Must be fatal: with `found` still -1, the lines below would index the vectors far out of
      // range.
      ASSERT_GE(found, 0) << "seed " << seed << ": unknown audio at byte " << at;
      used[static_cast<size_t>(found)] = true;
      order.push_back(found);
      at += refs[static_cast<size_t>(found)].size();
    }
    // A repeated entry is caught in the loop; this catches one that was left out.
    EXPECT_EQ(order.size(), static_cast<size_t>(n)) << "seed " << seed;
    if (!std::is_sorted(order.begin(), order.end())) some_order_changed = true;
  }
  EXPECT_TRUE(some_order_changed);
}

TEST_F(Render, MonoMakesBothChannelsEqual) {
  Put("A.MOD", fixtures::TestMod(12, 16));
  // Both switches must give the same kind of result: still a two-channel file, with the left and
  // right samples equal in every frame.
  for (const char* sw : {" -M", " -N0"}) {
    SCOPED_TRACE(sw);
    Wav stereo = Play(" A.MOD -S8000 -L");
    Wav mono = Play(std::string(" A.MOD -S8000 -L") + sw);
    ASSERT_EQ(mono.channels, 2);
    ASSERT_GT(mono.frames(), 1000u);
    size_t differ_stereo = 0, differ_mono = 0;
    // The comparison adds 1 for each frame whose two channels differ, and 0 otherwise.
    for (size_t i = 0; i < mono.frames(); ++i) differ_mono += mono.sample(i, 0) != mono.sample(i, 1);
    for (size_t i = 0; i < stereo.frames(); ++i) differ_stereo += stereo.sample(i, 0) != stereo.sample(i, 1);
    EXPECT_EQ(differ_mono, 0u);
    // The control: without the switch more than half the frames differ, so the equality above
    // comes from the switch and not from the module.
    EXPECT_GT(differ_stereo, stereo.frames() / 2);
    EXPECT_GT(Rms(mono, 0, mono.frames(), 0), 100);
  }
}

TEST_F(Render, RateAndSampleWidthInTheHeader) {
  Put("A.MOD", fixtures::TestMod(12, 8));
  struct Case {
    const char* switches;
    int rate, bits;
    // Lines expected besides the "Playing" one.
    size_t messages;
  };
  // The lower limit is tried from both sides: 4000 is taken as it is, while 3999 is refused with
  // one message and the rate falls back to 44100, the same as with no switch at all.
  const Case cases[] = {
      {" -S4000", 4000, 16, 0},   {" -S22050", 22050, 16, 0}, {" -S60000 -8", 60000, 8, 0},
      {" -S8000 -8", 8000, 8, 0}, {" -S3999", 44100, 16, 1},  {"", 44100, 16, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.switches);
    Wav w = Play(std::string(" A.MOD -L") + c.switches);
    EXPECT_EQ(w.rate, c.rate);
    EXPECT_EQ(w.bits, c.bits);
    EXPECT_EQ(w.channels, 2);
    ExpectRows(w.frames(), 8, c.rate);
    EXPECT_EQ(io.lines.size(), c.messages + 1);  // and the "Playing" line
  }
  // 8-bit silence is the middle value.
  Put("Q.MOD", fixtures::TestMod(12, 64));
  // This module has 64 rows but is silent from well before its end, so the last byte is pure
  // silence. The count after it makes sure that the file is not silence throughout.
  Wav w = Play(" Q.MOD -L -S8000 -8");
  EXPECT_EQ(w.data.back(), 0x80);
  EXPECT_NE(std::count(w.data.begin(), w.data.end(), 0x80), static_cast<long>(w.data.size()));
}

TEST_F(Render, VolumeAndQualityChangeWhatIsHeard) {
  Put("A.MOD", fixtures::TestMod(12, 16));
  Wav normal = Play(" A.MOD -S8000 -L");
  Wav silent = Play(" A.MOD -S8000 -L -A0");
  Wav loud = Play(" A.MOD -S8000 -L -A200");
  Wav fine = Play(" A.MOD -S8000 -L -Q");
  EXPECT_EQ(Rms(silent, 0, silent.frames(), 0), 0);
  // The level follows the number in proportion: 200 gives twice the amplitude of the default. The
  // margin leaves room for rounding; clipped peaks would pull the ratio below 2.
  EXPECT_NEAR(Rms(loud, 0, loud.frames(), 0) / Rms(normal, 0, normal.frames(), 0), 2.0, 0.1);
  // -Q changes the sample values but not the timing, so the lengths must agree to the frame.
  EXPECT_EQ(fine.frames(), normal.frames());
  EXPECT_NE(fine.data, normal.data);
}

TEST_F(Render, ArchivesPlayTheModulesInside) {
  auto a = fixtures::TestMod(12, 8), b = fixtures::TestS3m(20, 12);
  Put("A.MOD", a);
  Put("B.S3M", b);
  // The reference is A followed by B, the order in which the archives below hold them.
  std::vector<uint8_t> expect = Play(" A.MOD -S8000 -L").data;
  std::vector<uint8_t> rb = Play(" B.S3M -S8000 -L").data;
  expect.insert(expect.end(), rb.begin(), rb.end());
  std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o', '\r', '\n'};
  for (const char* format : {"zip", "7z", "tar", "tar.gz"}) {
    SCOPED_TRACE(format);
    // One name serves all four formats, so its extension says nothing and the format has to be
    // found from the contents. The text file between the modules must neither sound nor cause a
    // line.
    Put("PACK.ARC", modgen::Pack(format, {{"ONE/A.MOD", a}, {"README.TXT", text}, {"B.S3M", b}}));
    Wav w = Play(" PACK.ARC -S8000 -L");
    EXPECT_EQ(w.data, expect);
    EXPECT_EQ(Count("Skipping"), 0u);
    EXPECT_EQ(Count("Playing"), 2u);
  }
  // A module compressed on its own.
  Put("A.GZ", modgen::Pack("gz", {{"A.MOD", a}}));
  // Cutting B's bytes off the end of the joined reference leaves A's alone.
  EXPECT_EQ(Play(" A.GZ -S8000 -L").data, std::vector<uint8_t>(expect.begin(), expect.end() - static_cast<long>(rb.size())));
  EXPECT_EQ(Count("Skipping"), 0u);
  ASSERT_EQ(io.lines.size(), 1u);
  EXPECT_EQ(io.lines[0], "Playing A.GZ");  // no member name of its own
}

TEST_F(Render, DamagedArchiveGetsItsOneLine) {
  auto a = fixtures::TestMod(12, 8), b = fixtures::TestMod(14, 8);
  Put("A.MOD", a);
  std::vector<uint8_t> ra = Play(" A.MOD -S8000 -L").data;
  std::vector<uint8_t> zip = modgen::Pack("zip", {{"A.MOD", a}, {"B.MOD", b}});
  // Cut just after the second member's header begins.
  const uint8_t local[] = {'P', 'K', 3, 4};
  // The search starts 4 bytes in to step over the first member's own signature, which opens the
  // archive.
  auto second = std::search(zip.begin() + 4, zip.end(), local, local + 4);
  ASSERT_NE(second, zip.end());
  // A ZIP local header has 30 fixed bytes, and the name B.MOD adds 5, so 40 bytes reach just past
  // them and leave the second member without its data.
  zip.resize(static_cast<size_t>(second - zip.begin()) + 40);
  Put("CUT.ZIP", zip);
  std::vector<uint8_t> empty_zip = modgen::Pack("zip", {{"README.TXT", {'x'}}});
  Put("NOMODS.ZIP", empty_zip);
  // Compressed streams that break off.
  for (const char* format : {"tar.gz", "gz"}) {
    std::vector<modgen::NamedFile> files = {{"A.MOD", a}};
    // The second letter tells the formats apart: 'a' in tar.gz, 'z' in gz. The same test picks the
    // file's extension below.
    if (format[1] == 'a') files.push_back({"B.MOD", b});  // a .gz holds one file
    std::vector<uint8_t> packed = modgen::Pack(format, files);
    packed.resize(packed.size() * 9 / 10);
    Put(std::string("CUT.") + (format[1] == 'a' ? "TGZ" : "GZ"), packed);
  }
  Wav w = Play(" CUT.ZIP NOMODS.ZIP CUT.TGZ CUT.GZ A.MOD -S8000 -L");
  EXPECT_EQ(Count("Skipping CUT.ZIP: damaged archive"), 1u);
  EXPECT_EQ(Count("Skipping NOMODS.ZIP: no modules"), 1u);
  EXPECT_EQ(Count("Skipping CUT.TGZ: damaged archive"), 1u);
  EXPECT_EQ(Count("Skipping CUT.GZ: damaged archive"), 1u);
  EXPECT_EQ(Count("Skipping"), 4u);
  // A.MOD is heard twice: once as the whole first member of CUT.ZIP, once as the plain file at the
  // end of the list. The archive without modules and the two broken streams add no sound.
  std::vector<uint8_t> expect = ra;
  expect.insert(expect.end(), ra.begin(), ra.end());
  EXPECT_EQ(w.data, expect);
}

// An archive inside an archive is not opened: one line names it, and the
// modules beside it play.
TEST_F(Render, ANestedArchiveIsPassedOverAloud) {
  auto a = fixtures::TestMod(12, 8);
  std::vector<uint8_t> inner = modgen::Pack("zip", {{"B.MOD", fixtures::TestMod(14, 8)}});
  std::vector<uint8_t> gz = modgen::Pack("gz", {{"C.MOD", fixtures::TestMod(16, 8)}});
  // The archives come before the module, so passing them over must not end the reading of the
  // outer one. C.MOD.GZ holds a playable module and is still not opened.
  Put("OUTER.ZIP", modgen::Pack("zip", {{"INNER.ZIP", inner}, {"README.TXT", {'h', 'i', '\n'}},
                                        {"C.MOD.GZ", gz}, {"A.MOD", a}}));
  Play(" OUTER.ZIP -S8000 -L");
  EXPECT_EQ(Count("Skipping OUTER.ZIP > INNER.ZIP: an archive inside the archive"), 1u)
      << ::testing::PrintToString(io.lines);
  EXPECT_EQ(Count("Skipping OUTER.ZIP > C.MOD.GZ: an archive inside the archive"), 1u);
  EXPECT_EQ(Count("README"), 0u) << "what is no module and no archive goes unsaid";
  EXPECT_EQ(Count("Playing OUTER.ZIP > A.MOD"), 1u);
  // Two skips and one "Playing"; the text file is the member without a line.
  EXPECT_EQ(io.lines.size(), 3u);
}

// Wherever a ZIP breaks off, it is "damaged" once: in a member's header,
// its data, or the directory at its end. What comes before the cut plays.
TEST_F(Render, ATruncatedZipIsDamagedOnce) {
  auto a = fixtures::TestMod(12, 8), b = fixtures::TestMod(14, 8);
  std::vector<uint8_t> zip = modgen::Pack("zip", {{"A.MOD", a}, {"B.MOD", b}});
  const uint8_t local[] = {'P', 'K', 3, 4}, central[] = {'P', 'K', 1, 2};
  // The second local signature marks where member two begins, and the first central one where the
  // directory begins. The cuts below are measured from these two places.
  size_t second = static_cast<size_t>(std::search(zip.begin() + 4, zip.end(), local, local + 4) - zip.begin());
  size_t directory = static_cast<size_t>(std::search(zip.begin(), zip.end(), central, central + 4) - zip.begin());
  ASSERT_LT(second, directory);
  ASSERT_LT(directory, zip.size());
  struct Case {
    size_t cut;
    int plays;  // members before the cut
  };
  // In order: inside the first header, inside the first member, in the second header, beyond it,
  // midway from there to the directory, and one byte short of the directory. Even that one missing
  // byte costs the second member, so A.MOD alone plays.
  const Case cases[] = {{20, 0}, {second / 2, 0}, {second + 10, 1}, {second + 60, 1},
                        {(second + directory) / 2, 1}, {directory - 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cut);
    Put("CUT.ZIP", std::vector<uint8_t>(zip.begin(), zip.begin() + static_cast<long>(c.cut)));
    // With no member whole nothing plays, and the status is then 1.
    Play(" CUT.ZIP -S8000 -L", c.plays ? 0 : 1);
    size_t said = 0;
    // Goes through every occurrence, since Count would take a line that says "damaged" twice as
    // one.
    for (const std::string& line : io.lines)
      for (size_t at = line.find("damaged"); at != std::string::npos; at = line.find("damaged", at + 1)) ++said;
    EXPECT_EQ(said, 1u) << ::testing::PrintToString(io.lines);
    EXPECT_EQ(Count("Playing CUT.ZIP > "), static_cast<size_t>(c.plays)) << ::testing::PrintToString(io.lines);
  }
  // Cut in the directory at the end, every member is whole and plays.
  Put("CUT.ZIP", std::vector<uint8_t>(zip.begin(), zip.begin() + static_cast<long>(directory + 20)));
  Play(" CUT.ZIP -S8000 -L");
  EXPECT_EQ(Count("Playing CUT.ZIP > "), 2u);
  EXPECT_LE(Count("damaged"), 1u);
}

TEST_F(Render, BadEntriesGetOneLineAndTheRestPlays) {
  auto good = fixtures::TestMod(12, 8);
  Put("GOOD.MOD", good);
  std::vector<uint8_t> ref = Play(" GOOD.MOD -S8000 -L").data;
  Put("TRUNC.MOD", std::vector<uint8_t>(good.begin(), good.begin() + 500));
  // A fixed starting value gives the same noise in every run. The bytes are taken from bits 16 to
  // 23, because the low bits of such a generator repeat after short periods.
  std::vector<uint8_t> noise(5000);
  uint32_t x = 12345;
  for (auto& v : noise) x = x * 1103515245 + 12345, v = static_cast<uint8_t>(x >> 16);
  Put("NOISE.MOD", noise);
  Put("ZERO.MOD", {});
  tree.dir("ADIR");
  Put("M\xc3\x9cSIK.MOD", good);  // a host name that is not ASCII
  std::string long_name(300, 'L');
  struct Case {
    std::string entry, reason;
  };
  // An empty reason means that only the skip itself is checked, not its wording. The last entry is
  // not valid UTF-8 and must still be looked up and reported like any other.
  const std::vector<Case> cases = {
      {"TRUNC.MOD", ""},      {"NOISE.MOD", "not a module"}, {"ZERO.MOD", "empty file"},
      {"ADIR", "a directory"}, {"MISSING.MOD", "not found"}, {long_name, "name too long"},
      {"\xc4\xd6.MOD", "not found"},
  };
  std::string list;
  for (const Case& c : cases) list += c.entry + "\r\n";
  list += "GOOD.MOD\r\nM\xc3\x9cSIK.MOD\r\n";
  Put("LIST.TMP", std::vector<uint8_t>(list.begin(), list.end()));
  Wav w = Play(" @LIST.TMP -S8000 -L");
  for (const Case& c : cases) {
    // A name over 200 characters is shown as its first 197 and three dots: the 300 L's come out as
    // 200 characters in all.
    std::string shown = c.entry.size() > 200 ? c.entry.substr(0, 197) : c.entry;
    EXPECT_EQ(Count("Skipping " + shown), 1u) << c.entry;
    if (!c.reason.empty()) {
      EXPECT_EQ(Count("Skipping " + shown + (c.entry.size() > 200 ? "...: " : ": ") + c.reason), 1u) << c.entry;
    }
  }
  EXPECT_EQ(Count("Skipping"), cases.size());
  // Two good entries close the list, GOOD.MOD and the one with a non-ASCII name. They hold the
  // same module, so its sound is expected twice.
  std::vector<uint8_t> expect = ref;
  expect.insert(expect.end(), ref.begin(), ref.end());
  EXPECT_EQ(w.data, expect);
  for (const std::string& l : io.lines) EXPECT_LE(l.size(), 255u);
}

TEST_F(Render, TenThousandLines) {
  Put("GOOD.MOD", fixtures::TestMod(12, 4));
  std::vector<uint8_t> ref = Play(" GOOD.MOD -S8000 -L").data;
  std::string list;
  for (int i = 0; i < 10000; ++i) list += i % 2500 == 0 ? "GOOD.MOD\r\n" : "GONE" + std::to_string(i) + ".MOD\r\n";
  Put("LIST.TMP", std::vector<uint8_t>(list.begin(), list.end()));
  Wav w = Play(" @LIST.TMP -S8000 -L");
  EXPECT_EQ(Count("not found"), 9996u);
  EXPECT_EQ(w.data.size(), 4 * ref.size());
}

TEST_F(Render, NothingToPlayEndsWithAClearMessage) {
  Put("EMPTY.TMP", {});
  Put("BLANK.TMP", {'\r', '\n', ' ', '\r', '\n'});
  struct Case {
    const char* tail;
    const char* message;
  };
  // Four ways to have no entries: no list file, an empty one, one with nothing but blanks and line
  // ends, and no arguments. Each ends with status 1, and its message must open the first line.
  const Case cases[] = {
      {" @NOPE.TMP", "Play list NOPE.TMP not found"},
      {" @EMPTY.TMP", "Play list EMPTY.TMP is empty"},
      {" @BLANK.TMP", "Play list BLANK.TMP is empty"},
      {"", "Nothing to play"},
  };
  for (const Case& c : cases) {
    io.lines.clear();
    EXPECT_EQ(dmp::RunPlayer(c.tail, io), 1) << c.tail;
    ASSERT_FALSE(io.lines.empty());
    EXPECT_EQ(io.lines[0].rfind(c.message, 0), 0u) << io.lines[0];
  }
}

TEST_F(Render, WavThatCannotBeWrittenIsNamed) {
  Put("A.MOD", fixtures::TestMod(12, 4));
  // The directory does not exist, so opening the file fails before the first entry is announced,
  // and the error is the only line.
  io.env["DMP_WAV"] = tree.path() + "/no/such/dir/out.wav";
  EXPECT_EQ(dmp::RunPlayer(" A.MOD", io), 1);
  ASSERT_EQ(io.lines.size(), 1u);
  EXPECT_EQ(io.lines[0].rfind("Cannot write ", 0), 0u);
  // A disk that fills while the list plays: named, and the status is 1.
  io.lines.clear();
  // Linux's /dev/full opens normally and fails each write for want of space, so the error comes up
  // only after playing has begun.
  io.env["DMP_WAV"] = "/dev/full";
  EXPECT_EQ(dmp::RunPlayer(" A.MOD A.MOD -S8000", io), 1);
  EXPECT_EQ(Count("Cannot write the WAV file"), 1u);
  EXPECT_EQ(Count("Playing"), 1u) << "the list ends there";
}

// The device path, with SDL's drivers: none that works, and the dummy one.
TEST_F(Render, SoundDevice) {
  Put("A.MOD", fixtures::TestMod(12, 4));
  io.env.erase("DMP_WAV");
  // SDL reads the process's own environment, not the fake one in io, so the driver has to be set
  // with setenv.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_EQ(dmp::RunPlayer(" A.MOD -X", io), 1);
  ASSERT_EQ(io.lines.size(), 1u);
  EXPECT_EQ(io.lines[0].rfind("No sound device: ", 0), 0u);

  io.lines.clear();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_EQ(dmp::RunPlayer(" A.MOD GONE.MOD -X -L -S8000 -T50", io), 0);
  // The variable belongs to the whole process and would otherwise stay set for the tests that
  // follow.
  unsetenv("SDL_AUDIODRIVER");
  ASSERT_EQ(io.lines.size(), 3u);
  EXPECT_EQ(io.lines[0], "Playing A.MOD");
  EXPECT_EQ(io.lines[1], "Skipping GONE.MOD: not found");
  EXPECT_EQ(io.lines[2].rfind("CPU: ", 0), 0u);
}


TEST_F(Render, EveryFormOfAValueRendersAsItsPlainDecimal) {
  Put("A.MOD", fixtures::TestMod(12, 8));
  struct Case {
    const char* plain;
    std::vector<const char*> forms;
  };
  // A value may carry a sign, stand after blanks, or be hexadecimal after a $: $32 is 3 * 16 + 2 =
  // 50, $FA is 250 and $64 is 100. A leading zero does not make it octal, so 050 is 50 and not 40.
  const Case cases[] = {
      {" -A50", {" -A+50", " -A$32", " -A  50", " -A  +$32", " -A050"}},
      {" -A0", {" -A-0", " -A  -0", " -A$0", " -A-$0"}},
      {" -N50", {" -N+50", " -N$32", " -N  50", " -N $32"}},
      {" -N0", {" -N-0", " -N  -0", " -N+0"}},
      {" -A250 -N100", {" -A$FA -N$64", " -A  250 -N  +100"}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> plain = Play(std::string(" A.MOD -S8000 -L") + c.plain).data;
    ASSERT_FALSE(plain.empty());
    for (const char* form : c.forms) {
      SCOPED_TRACE(form);
      EXPECT_EQ(Play(std::string(" A.MOD -S8000 -L") + form).data, plain);
      EXPECT_EQ(Count("Ignoring"), 0u);
      EXPECT_EQ(Count("Skipping"), 0u);  // no value taken for a list entry
    }
  }
}

// A bare list name is the programs' directory's list; a list someone else
// could have written is never read.
TEST_F(Render, PlayListIsTheProgramsDirectorysAndTheUsersOwn) {
  vt::TempTree programs;
  io.program_dir = programs.path();
  Put("MINE.MOD", fixtures::TestMod(12, 8));
  Put("THEIRS.MOD", fixtures::TestMod(20, 8));
  std::vector<uint8_t> mine = Play(" MINE.MOD -S8000 -L").data;
  // Two lists share one name. The one in the programs' directory gives its module by full path,
  // because that module lies in the other directory; the one in the current directory names
  // THEIRS.MOD.
  std::string list_mine = tree.path() + "/MINE.MOD\r\n", list_theirs = "THEIRS.MOD\r\n";
  fixtures::WriteFile(programs.path() + "/VORKTMP.TMP", std::vector<uint8_t>(list_mine.begin(), list_mine.end()));
  Put("VORKTMP.TMP", std::vector<uint8_t>(list_theirs.begin(), list_theirs.end()));
  EXPECT_EQ(Play(" @VORKTMP.TMP -S8000 -L").data, mine);
  EXPECT_EQ(Count("THEIRS"), 0u);

  // Writable by others, by a group that is not the user's own, or another
  // user's: passed over with a line.
  unlink((programs.path() + "/VORKTMP.TMP").c_str());
  chmod((tree.path() + "/VORKTMP.TMP").c_str(), 0664);
  // A uid of -1 leaves the owner alone and changes the group only. An ordinary user may not give a
  // file to a group they are not in; chown then fails and this check is left out.
  if (chown((tree.path() + "/VORKTMP.TMP").c_str(), static_cast<uid_t>(-1), 61003) == 0) {
    io.lines.clear();
    EXPECT_EQ(dmp::RunPlayer(" @VORKTMP.TMP -S8000 -L", io), 1);
    EXPECT_EQ(Count("Passing over play list VORKTMP.TMP: others may write it"), 1u);
  }
  // The user's own private group may write it (a umask of 002).
  const passwd* me = getpwuid(geteuid());
  const group* own = getgrgid(getegid());
  // A group counts as private when it has the user's name and lists no members. Either lookup
  // gives null when the id has no entry, so both are tested before use. The mode is still 0664
  // from above.
  if (me && own && std::string(me->pw_name) == own->gr_name && !own->gr_mem[0] &&
      chown((tree.path() + "/VORKTMP.TMP").c_str(), static_cast<uid_t>(-1), getegid()) == 0) {
    Play(" @VORKTMP.TMP -S8000 -L");
    EXPECT_EQ(Count("Playing THEIRS.MOD"), 1u);
  }
  // Writing by everyone is refused even though the user owns the file.
  chmod((tree.path() + "/VORKTMP.TMP").c_str(), 0666);
  io.lines.clear();
  EXPECT_EQ(dmp::RunPlayer(" @VORKTMP.TMP -S8000 -L", io), 1);
  EXPECT_EQ(Count("Passing over play list VORKTMP.TMP: others may write it"), 1u);
  EXPECT_EQ(Count("Playing"), 0u);
  if (vt::CanSwitchUsers()) {
    // Back to a mode that passes, so that the owner is the one thing left to object to.
    chmod((tree.path() + "/VORKTMP.TMP").c_str(), 0644);
    vt::GiveTo(tree.path() + "/VORKTMP.TMP", vt::kOtherUser);
    io.lines.clear();
    EXPECT_EQ(dmp::RunPlayer(" @VORKTMP.TMP -S8000 -L", io), 1);
    EXPECT_EQ(Count("belongs to another user"), 1u);
    EXPECT_EQ(Count("Playing"), 0u);
    // The user's own list, reached through another user's link to it.
    std::string own_list = tree.path() + "/own.lst";
    // The list itself now belongs to the user and passes on its own; what is refused is the way to
    // it. lchown changes the owner of the link, where chown would follow it and change the list.
    std::rename((tree.path() + "/VORKTMP.TMP").c_str(), own_list.c_str());
    vt::GiveTo(own_list, geteuid());
    ASSERT_EQ(symlink(own_list.c_str(), (tree.path() + "/VORKTMP.TMP").c_str()), 0);
    ASSERT_EQ(lchown((tree.path() + "/VORKTMP.TMP").c_str(), vt::kOtherUser, vt::kOtherUser), 0);
    io.lines.clear();
    EXPECT_EQ(dmp::RunPlayer(" @VORKTMP.TMP -S8000 -L", io), 1);
    EXPECT_EQ(Count("Passing over play list VORKTMP.TMP: reached through another user's link"), 1u);
    EXPECT_EQ(Count("Playing"), 0u);
  }
}

// Files whose first bytes are those of compressions libarchive leaves to
// host programs: the programs, put first on PATH, never run.
TEST_F(Render, NoHostProgramDecodesAFile) {
  tree.dir("bin");
  for (const char* name : {"lrzip", "lzop", "grzip", "lrunzip", "lz4", "zstd", "gzip", "bzip2", "xz"}) {
    std::string script = "#!/bin/sh\ntouch \"" + tree.path() + "/ran-" + name + "\"\ncat\n";
    std::string path = tree.path() + "/bin/" + name;
    fixtures::WriteFile(path, std::vector<uint8_t>(script.begin(), script.end()));
    chmod(path.c_str(), 0755);
  }
  // The signature is followed by filler up to 4096 bytes, so the file looks like the compressed
  // format at its start only.
  auto with_magic = [](const std::string& magic) {
    std::vector<uint8_t> b(4096, 0x41);
    std::copy(magic.begin(), magic.end(), b.begin());
    return b;
  };
  // The lengths are given because the signatures contain zero bytes, at which a string built from
  // the bare literal would end.
  Put("LRZ.MOD", with_magic(std::string("LRZI\x00\x06", 6)));
  Put("LZO.MOD", with_magic(std::string("\x89LZO\x00\r\n\x1a\n\x10\x40\x20\xa0\x09\x40\x01\x05\x03\x00\x00\x01", 22)));
  Put("GRZ.MOD", with_magic(std::string("GRZipII\x00\x02\x04:)", 12)));
  Put("GOOD.MOD", fixtures::TestMod(12, 8));
  std::string old_path = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (tree.path() + "/bin:" + old_path).c_str(), 1);
  Wav w = Play(" LRZ.MOD LZO.MOD GRZ.MOD GOOD.MOD -S8000 -L");
  setenv("PATH", old_path.c_str(), 1);
  for (const char* name : {"lrzip", "lzop", "grzip", "lrunzip", "lz4", "zstd", "gzip", "bzip2", "xz"})
    EXPECT_FALSE(tree.exists(std::string("ran-") + name)) << name << " was run";
  for (const char* name : {"LRZ.MOD", "LZO.MOD", "GRZ.MOD"}) EXPECT_EQ(Count(std::string("Skipping ") + name), 1u) << name;
  EXPECT_EQ(Count("Playing GOOD.MOD"), 1u);
  EXPECT_GT(w.frames(), 0u);
}

// The CRC-32 that ZIP stores, worked bit by bit from the lowest: it starts from all ones and is
// inverted at the end, so empty input gives 0. It must match the archive's value exactly, or the
// test below finds nothing to change.
uint32_t Crc32(const std::vector<uint8_t>& bytes) {
  uint32_t crc = 0xFFFFFFFF;
  for (uint8_t b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

// A member whose check sum is wrong: skipped with one line, the modules
// after it still play; a picture in its place is simply passed over.
TEST_F(Render, ABadMemberIsSkippedAndTheRestPlays) {
  auto a = fixtures::TestMod(12, 8), b = fixtures::TestMod(16, 8), c = fixtures::TestS3m(19, 8);
  std::vector<uint8_t> picture(3000);
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<uint8_t>(i * 7);
  Put("B.MOD", b);
  Put("C.S3M", c);
  std::vector<uint8_t> expect = Play(" B.MOD C.S3M -S8000 -L").data;
  for (bool module_is_bad : {true, false}) {
    SCOPED_TRACE(module_is_bad ? "bad module" : "bad picture");
    const std::vector<uint8_t>& bad = module_is_bad ? a : picture;
    std::vector<uint8_t> zip = modgen::Pack("zip", {{"BAD.MOD", bad}, {"B.MOD", b}, {"C.S3M", c}});
    uint32_t crc = Crc32(bad);
    // ZIP stores its numbers lowest byte first, so the check sum is searched for in that order.
    uint8_t le[4] = {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc >> 16),
                     static_cast<uint8_t>(crc >> 24)};
    int changed = 0;
    // Changes every copy of the check sum, in the member's record as well as in the directory, so
    // that the copies still agree with each other and only the data contradicts them. The iterator
    // stays on the match; its first byte no longer fits, so the next search moves on by itself.
    for (auto it = zip.begin(); (it = std::search(it, zip.end(), le, le + 4)) != zip.end(); ++changed) *it ^= 0x55;
    ASSERT_GT(changed, 0);
    Put("PACK.ZIP", zip);
    Wav w = Play(" PACK.ZIP -S8000 -L");
    EXPECT_EQ(w.data, expect);
    // Both bad members are named BAD.MOD, so it is the contents that decide: the picture is no
    // module, and its wrong check sum goes unmentioned.
    EXPECT_EQ(Count("Skipping PACK.ZIP > BAD.MOD"), module_is_bad ? 1u : 0u) << (io.lines.empty() ? "" : io.lines[0]);
    EXPECT_EQ(Count("Skipping"), module_is_bad ? 1u : 0u);
    EXPECT_EQ(Count("Playing"), 2u);
  }
}

TEST_F(Render, EverySubsongPlaysInOrder) {
  Put("TWO.MOD", fixtures::TwoSongMod());
  const int rate = 8000, row = fixtures::RowFrames(rate);
  Wav w = Play(" TWO.MOD -S8000 -L");
  ASSERT_EQ(io.lines.size(), 2u);
  EXPECT_EQ(io.lines[0], "Playing TWO.MOD (1/2)");
  EXPECT_EQ(io.lines[1], "Playing TWO.MOD (2/2)");
  // Each subsong rings out on its own.
  EXPECT_NEAR(static_cast<double>(w.frames()), 24.0 * row + 0.1 * rate, 0.15 * rate);
  // The second is the higher note: more zero crossings in its part.
  auto crossings = [&](size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to; ++i) n += (w.sample(i - 1, 0) < 0) != (w.sample(i, 0) < 0);
    return n;
  };
  EXPECT_GT(crossings(17 * static_cast<size_t>(row), 21 * static_cast<size_t>(row)),
            crossings(2 * static_cast<size_t>(row), 6 * static_cast<size_t>(row)) * 3 / 2);
  // With the repeat each subsong plays twice, the second time fading.
  Wav looped = Play(" TWO.MOD -S8000");
  EXPECT_NEAR(static_cast<double>(looped.frames()), 48.0 * row + 0.1 * rate, 0.15 * rate);
}

// Nothing in the list can be played: the lines are there, the player
// waits for them to be read, and its status is 1.
TEST_F(Render, NothingPlayableEndsWithStatusOne) {
  Put("NOISE.MOD", std::vector<uint8_t>(3000, 0x11));
  Put("LIST.TMP", {'N', 'O', 'I', 'S', 'E', '.', 'M', 'O', 'D', '\r', '\n', 'G', 'O', 'N', 'E', '\r', '\n'});
  // Set to zero so that what is read at the end is this run's waiting alone.
  io.sleeps = 0;
  Play(" @LIST.TMP -S8000", 1);
  EXPECT_EQ(Count("Skipping NOISE.MOD: not a module"), 1u);
  EXPECT_EQ(Count("Skipping GONE: not found"), 1u);
  EXPECT_GE(io.sleeps, 3000);
}

}  // namespace

namespace {

// Muting through libopenmpt's interactive calls: a muted channel is gone
// from what is rendered after it, and * brings it back.
TEST(Mute, AMutedChannelIsSilent) {
  dmp::Settings settings;
  settings.rate = 8000;
  settings.no_loop = true;
  // Renders the whole module with a fresh decoder, the given channels muted before the first
  // block. With `unmute_after_row` they are opened again at the first block boundary at least one
  // row in; `all` holds two samples per frame, hence the factor 2. Later blocks repeat the call,
  // which changes nothing more.
  auto render = [&](std::vector<int> muted, bool unmute_after_row = false) {
    dmp::Decoder d;
    std::string why;
    EXPECT_TRUE(d.Load(fixtures::TestMod(12, 16), settings, 0, why)) << why;
    for (int ch : muted) EXPECT_TRUE(d.SetMute(ch, true));
    for (int ch : muted) EXPECT_TRUE(d.muted(ch));
    std::vector<int16_t> all, buf(512 * 2);
    int n;
    while ((n = d.Render(buf.data(), 512)) > 0) {
      all.insert(all.end(), buf.begin(), buf.begin() + 2 * n);
      if (unmute_after_row && all.size() >= 2u * fixtures::RowFrames(8000))
        for (int ch : muted) d.SetMute(ch, false);
    }
    return all;
  };
  std::vector<int16_t> normal = render({}), no_sine = render({0}), none = render({0, 1});
  // Muting silences a channel but does not shorten the song.
  ASSERT_EQ(normal.size(), none.size());
  // Channels 0 and 1 carry all the sound of this module, so muting both must leave exact zeros.
  EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](int16_t v) { return v == 0; }));
  EXPECT_NE(no_sine, normal);
  EXPECT_FALSE(std::all_of(no_sine.begin(), no_sine.end(), [](int16_t v) { return v == 0; }));
  std::vector<int16_t> back = render({0, 1}, true);
  // Everything was muted at the start, so any sound in this render comes from after the unmuting.
  EXPECT_FALSE(std::all_of(back.begin(), back.end(), [](int16_t v) { return v == 0; }));
  dmp::Decoder d;
  EXPECT_FALSE(d.SetMute(0, true)) << "nothing loaded";
}

}  // namespace

namespace {

// The total shown is what plays: one pass with -L; otherwise the pass and
// the repeat, which starts where the module's loop goes back to.
TEST(Decoder, TotalTimeIsWhatReallyPlays) {
  // The first order has 64 rows, and the second is left after its row 7, so one pass is 64 + 8 =
  // 72 rows. The repeat goes back to order 1 and adds its 8 rows alone, which makes 80.
  modgen::Song s = fixtures::TestSong(12, 64);
  modgen::Pattern& p = s.AddPattern();
  p.at(0, 0) = {24, 1, 0, 0};
  p.at(7, 3) = {modgen::kNoNote, 0, 0xB, 1};  // back to order 1, not to the start
  s.orders = {0, 1};
  std::vector<uint8_t> bytes = modgen::WriteMod(s);
  const int rate = 8000;
  // One row in seconds, so that row counts can be compared with the decoder's total.
  const double row = fixtures::RowFrames(rate) / static_cast<double>(rate);
  struct Case {
    bool no_loop;
    double rows;
  };
  for (Case c : {Case{true, 72}, Case{false, 80}}) {
    SCOPED_TRACE(c.no_loop ? "-L" : "looping");
    dmp::Settings settings;
    settings.rate = rate;
    settings.no_loop = c.no_loop;
    dmp::Decoder d;
    std::string why;
    ASSERT_TRUE(d.Load(bytes, settings, 0, why)) << why;
    EXPECT_NEAR(d.info().seconds, c.rows * row, 0.05);
    std::vector<int16_t> buf(512 * 2);
    size_t frames = 0;
    int n;
    while ((n = d.Render(buf.data(), 512)) > 0) frames += static_cast<size_t>(n);
    // The total promised at loading must also be what Render delivers; the wider margin takes in
    // the ringing out.
    EXPECT_NEAR(static_cast<double>(frames) / rate, d.info().seconds, 0.15);
  }
  // Looping switched off while playing: the pass playing is the last.
  // PgDn from the first order: the second one plays, from its first row.
  dmp::Settings settings;
  settings.rate = rate;
  dmp::Decoder d;
  std::string why;
  ASSERT_TRUE(d.Load(bytes, settings, 0, why)) << why;
  std::vector<int16_t> buf(512 * 2);
  size_t frames = static_cast<size_t>(d.Render(buf.data(), 512));
  // The total has to follow the change at once: it falls from 80 rows to 72.
  d.SetLooping(false);
  EXPECT_FALSE(d.looping());
  EXPECT_NEAR(d.info().seconds, 72 * row, 0.05);
  d.SkipOrders(1);
  // 64 frames are less than a row, so the position read next must still be the first row of the
  // new order.
  frames += static_cast<size_t>(d.Render(buf.data(), 64));
  EXPECT_EQ(d.position().order, 1);
  EXPECT_EQ(d.position().row, 0);
  int n;
  while ((n = d.Render(buf.data(), 512)) > 0) frames += static_cast<size_t>(n);
  // What is heard is the 512 frames before the skip and the 8 rows of order 1, once. The rest of
  // the first order must not sound, nor a repeat.
  EXPECT_NEAR(static_cast<double>(frames) / rate, 512.0 / rate + 8 * row, 0.15);
}

}  // namespace

namespace {

// Priming libopenmpt moves the starting thread off its CPU for a moment;
// afterwards it may run on exactly the CPUs it could before, whether those
// were all of them or a few the user gave it.
TEST(Decoder, PrimingLeavesTheCpusAsTheyWere) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  // The first round gives the thread every CPU the test itself may use, the second just two of
  // them. Where only one CPU is allowed, the second round is left out.
  std::vector<cpu_set_t> masks = {all};
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < 2; ++cpu)
    if (CPU_ISSET(cpu, &all)) CPU_SET(cpu, &two), ++n;
  if (CPU_COUNT(&two) == 2) masks.push_back(two);
  for (const cpu_set_t& given : masks) {
    cpu_set_t after;
    // Starts empty, so if an assertion in the thread fails and returns early, the comparison below
    // fails as well.
    CPU_ZERO(&after);
    // Affinity belongs to the single thread, so each mask is tried in a thread of its own and the
    // test's thread keeps its CPUs. The join comes before `after` is read.
    std::thread([&] {
      ASSERT_EQ(sched_setaffinity(0, sizeof given, &given), 0);
      dmp::Decoder::PrimeLibrary();
      ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
    }).join();
    EXPECT_TRUE(CPU_EQUAL(&after, &given)) << CPU_COUNT(&given) << " CPUs given, " << CPU_COUNT(&after) << " after";
  }
  // The tables are built before the test ends: a module loads after them.
  dmp::Decoder d;
  dmp::Settings settings;
  std::string why;
  EXPECT_TRUE(d.Load(fixtures::TestMod(12, 16), settings, 0, why)) << why;
}

}  // namespace
