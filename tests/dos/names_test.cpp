// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/dos/names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/support/spelling.h"

namespace {

using dosfs::assign_dos_names;
using vt::Cp437;
using vt::Latin1;

TEST(Names, LegalEightDotThree) {
  struct Case {
    const char* name;
    bool legal;
  };
  const Case cases[] = {
      {"A", true},
      {"README.TXT", true},
      {"12345678.123", true},
      {"NO-EXT", true},
      {"$!#%&'()", true},
      {"@^_`{}~.-", true},
      {"123456789", false},
      {"A.1234", false},
      {"A.B.C", false},
      {"", false},
      {".", false},
      {"..", false},
      {".HIDDEN", false},
      {"TRAIL.", false},
      {"lower.txt", false},
      {"SP ACE", false},
      {"PLUS+", false},
      {"A,B", false},
      {"A;B", false},
      {"A=B", false},
      {"[X]", false},
      {"TAB\t", false},
      {"\x81"
       "BC",
       false},  // a small letter of code page 437
      {"\x9a"
       "BC.\x8e",
       true},  // its capitals
      {"\xff", false},
      {"A*", false},
      {"A?", false},
      {"A\\B", false},
      {"A:B", false},
  };
  for (const Case& c : cases) EXPECT_EQ(dosfs::is_legal_83(c.name), c.legal) << c.name;
}

TEST(Names, AliasTable) {
  // Up to three readable characters, '~', four of the name's hash, the
  // extension. These are written into settings and play lists: they must
  // never change from one build to the next.
  struct Case {
    std::vector<std::string> host;
    std::vector<std::string> dos;  // in the order of `host`
  };
  const Case cases[] = {
      {{"README.TXT", "NOEXT", "A.B"}, {"README.TXT", "NOEXT", "A.B"}},
      {{"readme.txt", "Mixed.Mod"}, {"README.TXT", "MIXED.MOD"}},
      {{"Long File Name.mod", "longfilename.mod"}, {"LON~EE5Y.MOD", "LON~SDAF.MOD"}},
      {{".bashrc", ".config.d"}, {"BAS~6UCE", "CON~QBS8.D"}},
      {{"archive.tar.gz"}, {"ARC~VCN5.GZ"}},
      {{"song.mpeg3"}, {"SON~D9KS.MPE"}},
      {{"caf\xc3\xa9.mod", "\xe6\x97\xa5\xe6\x9c\xac.xm"}, {"CAF\x90.MOD", "__~1E3K.XM"}},
      {{"a\x01\x1b[31m.s3m"}, {"A__~06X3.S3M"}},
      {{"..."}, {"_~TF91"}},
      {{"a+b=c.it", "x y"}, {"A_B~MY4U.IT", "XY~3PQL"}},
      {{"name."}, {"NAM~54G3"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got = assign_dos_names(c.host);
    EXPECT_EQ(got, c.dos) << c.host[0];
  }
}

// Host names beyond ASCII, read in the locale's character set: the letters
// code page 437 has stay, upper-cased as DOS does (a small letter whose
// capital the code page lacks loses its accent); only what it cannot show
// becomes '_'. The aliases of plain ASCII names are the ones saved before.
TEST(Names, LettersOfCodePage437StayInNamesAndAliases) {
  pc::HostCharset latin1 = pc::HostCharset::Ascii();
  latin1.utf8_first = false;
  pc::HostCharset utf8 = pc::HostCharset::Utf8();
  struct Case {
    const char* locale;
    const pc::HostCharset* charset;
    std::string host;
    std::string dos;
  };
  const Case cases[] = {
      {"UTF-8", &utf8, "Bäñd.mod", Cp437("BÄÑD.MOD")},
      {"UTF-8", &utf8, "Ünïcödé Bäñd.mod", Cp437("ÜNI~F0SL.MOD")},
      {"UTF-8", &utf8, "名前の曲.mod", "___~FC9K.MOD"},
      {"UTF-8", &utf8, "Long File Name.mod", "LON~EE5Y.MOD"},
      {"UTF-8", &utf8, "naïve.xm", "NAIVE.XM"},
      {"UTF-8", &utf8, "æon £.it", Cp437("ÆON~RC31.IT")},
      {"UTF-8", &utf8, "broken\xc3.s3m", "BRO~RQ89.S3M"},
      {"UTF-8", &utf8, "äd.mod", Cp437("ÄD.MOD")},
      {"Latin-1", &latin1, Latin1("Bäñd.mod"), Cp437("BÄÑD.MOD")},
      {"Latin-1", &latin1, Latin1("Ünïcödé Bäñd.mod"), Cp437("ÜNI~QIE5.MOD")},
      // UTF-8 bytes read as Latin-1: å, then what code page 437 lacks.
      {"Latin-1", &latin1, "名前の曲.mod", Cp437("Å__~FC9K.MOD")},
      {"Latin-1", &latin1, "äd.mod", "__D~HSI5.MOD"},
      {"Latin-1", &latin1, "Long File Name.mod", "LON~EE5Y.MOD"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got = assign_dos_names({c.host}, {}, c.charset);
    EXPECT_EQ(got, std::vector<std::string>{c.dos}) << c.locale << ": " << c.host;
  }
}

// Who keeps a name that several host names ask for: the one that came
// first (birth, then inode), and the others go on to their next alias.
TEST(Names, CollisionRule) {
  // "song 166.mod" and "song 835.mod" both ask first for SON~6LVD.MOD; the
  // second alias of "song 835.mod" is the first of "sonata 2318473.mod".
  ASSERT_EQ(dosfs::alias_candidate("song 166.mod", 0), "SON~6LVD.MOD");
  ASSERT_EQ(dosfs::alias_candidate("song 835.mod", 0), "SON~6LVD.MOD");
  ASSERT_EQ(dosfs::alias_candidate("sonata 2318473.mod", 0), "SON~LJR9.MOD");
  using Age = dosfs::EntryAge;
  struct Case {
    const char* why;
    std::vector<std::string> host;
    std::vector<Age> ages;         // empty: none known
    std::vector<std::string> dos;  // in the order of `host`
  };
  const Case cases[] = {
      {"the older keeps it",
       {"song 835.mod", "song 166.mod"},
       {{true, 100, 9}, {true, 200, 1}},
       {"SON~6LVD.MOD", "SON~77MK.MOD"}},
      {"the other way round",
       {"song 835.mod", "song 166.mod"},
       {{true, 300, 9}, {true, 200, 1}},
       {"SON~LJR9.MOD", "SON~6LVD.MOD"}},
      {"same birth: the lower inode",
       {"song 835.mod", "song 166.mod"},
       {{true, 100, 9}, {true, 100, 10}},
       {"SON~6LVD.MOD", "SON~77MK.MOD"}},
      {"no birth times: the lower inode",
       {"song 835.mod", "song 166.mod"},
       {{false, 0, 5}, {false, 0, 6}},
       {"SON~6LVD.MOD", "SON~77MK.MOD"}},
      {"a birth time counts as older than none",
       {"song 835.mod", "song 166.mod"},
       {{false, 0, 5}, {true, 900, 6}},
       {"SON~LJR9.MOD", "SON~6LVD.MOD"}},
      {"nothing known: bytewise order",
       {"song 835.mod", "song 166.mod"},
       {},
       {"SON~LJR9.MOD", "SON~6LVD.MOD"}},
      {"a DOS name there first keeps itself",
       {"SON~6LVD.MOD", "song 166.mod"},
       {{true, 100, 1}, {true, 200, 2}},
       {"SON~6LVD.MOD", "SON~77MK.MOD"}},
      {"an alias there first is not taken by a file of that name",
       {"SON~6LVD.MOD", "song 166.mod"},
       {{true, 300, 1}, {true, 200, 2}},
       {"SON~CB4D.MOD", "SON~6LVD.MOD"}},
      {"case twins: the older has the DOS name",
       {"README.TXT", "readme.txt"},
       {{true, 200, 1}, {true, 100, 2}},
       {"REA~JD6A.TXT", "README.TXT"}},
      {"case twins the other way round",
       {"README.TXT", "readme.txt"},
       {{true, 100, 1}, {true, 200, 2}},
       {"README.TXT", "REA~C1XK.TXT"}},
      {"a name pushed on takes nothing from an older one",
       {"song 166.mod", "song 835.mod", "sonata 2318473.mod"},
       {{true, 100, 1}, {true, 200, 2}, {true, 150, 3}},
       {"SON~6LVD.MOD", "SON~KZ7G.MOD", "SON~LJR9.MOD"}},
      {"and gets its second when that is free",
       {"song 166.mod", "song 835.mod", "sonata 2318473.mod"},
       {{true, 100, 1}, {true, 200, 2}, {true, 250, 3}},
       {"SON~6LVD.MOD", "SON~LJR9.MOD", dosfs::alias_candidate("sonata 2318473.mod", 1)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(assign_dos_names(c.host, c.ages), c.dos) << c.why;
    // The outcome does not depend on the order the directory lists them in.
    std::vector<std::string> host(c.host.rbegin(), c.host.rend());
    std::vector<Age> ages(c.ages.rbegin(), c.ages.rend());
    std::vector<std::string> dos(c.dos.rbegin(), c.dos.rend());
    EXPECT_EQ(assign_dos_names(host, ages), dos) << c.why << ", listed the other way round";
  }
}

// Whatever other names come and go, a name keeps its alias as long as no
// younger name asks for the same one first.
TEST(Names, AnAliasDependsOnItsOwnNameOnly) {
  std::vector<std::string> host;
  for (int i = 0; i < 40; ++i) host.push_back("Track number " + std::to_string(i) + ".mod");
  host.push_back("track.MOD");
  std::vector<std::string> all = assign_dos_names(host);
  for (size_t i = 0; i < host.size(); ++i) {
    std::vector<std::string> alone = assign_dos_names({host[i]});
    EXPECT_EQ(all[i], alone[0]) << host[i];
  }
  EXPECT_EQ(all[40], "TRACK.MOD");
  EXPECT_EQ(all[0], dosfs::alias_candidate("Track number 0.mod", 0));
  EXPECT_EQ(all[0].substr(0, 4), "TRA~");

  std::vector<std::string> shuffled = host;
  std::mt19937 rng(7);
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  std::vector<std::string> second = assign_dos_names(shuffled);
  for (size_t i = 0; i < shuffled.size(); ++i) {
    size_t at = std::find(host.begin(), host.end(), shuffled[i]) - host.begin();
    EXPECT_EQ(second[i], all[at]) << shuffled[i];
  }
}

// Many names with one prefix: the hash tells them apart, and the few that
// collide still get names of their own.
TEST(Names, TenThousandNamesWithOnePrefix) {
  std::vector<std::string> host;
  std::vector<dosfs::EntryAge> ages;
  for (int i = 0; i < 10000; ++i) {
    host.push_back("Module number " + std::to_string(i) + ".mod");
    ages.push_back({true, 1000 + i, static_cast<uint64_t>(5000 - i)});
  }
  for (const auto& given : {std::vector<dosfs::EntryAge>{}, ages}) {
    std::vector<std::string> dos = assign_dos_names(host, given);
    std::vector<std::string> sorted = dos;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "names collide";
    size_t moved = 0;
    for (size_t i = 0; i < dos.size(); ++i) {
      EXPECT_TRUE(dosfs::is_legal_83(dos[i])) << host[i] << " as " << dos[i];
      EXPECT_EQ(dos[i].substr(0, 4), "MOD~") << host[i];
      EXPECT_EQ(dos[i].substr(8), ".MOD") << host[i];
      if (dos[i] != dosfs::alias_candidate(host[i], 0)) ++moved;
    }
    EXPECT_LT(moved, 100u) << "collisions are rare";
  }
}

TEST(Names, MaskMatching) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.*", "README.TXT", true},
      {"*.*", "NOEXT", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*.MOD", ".", false},
      {"*.MOD", "..", false},
      {"*.MOD", "SONG.MOD", true},
      {"*.mod", "SONG.MOD", true},
      {"*.MOD", "SONG.MO", false},
      {"*", "NOEXT", true},
      {"*", "SONG.MOD", false},
      {"*.", "NOEXT", true},
      {"S*.M*", "SONG.MOD", true},
      {"S*X.MOD", "SONG.MOD", true},  // after '*' nothing counts
      {"?.MOD", "A.MOD", true},
      {"??.MOD", "A.MOD", true},
      {"?.MOD", "AB.MOD", false},
      {"SONG.?", "SONG", true},
      {"SONG.??D", "SONG.MOD", true},
      {"LONGFILENAME.MOD", "LONGFILE.MOD", true},  // the mask's fields are cut as DOS cuts
      {"A*.*", "B.TXT", false},
      {"*.M?D", "X.MIX", false},
      {"*.M?D", "X.MOD", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dosfs::fcb_match(dosfs::mask_to_fcb(c.mask), dosfs::to_fcb(c.name)), c.match)
        << c.mask << " against " << c.name;
  }
}

TEST(Names, Labels) {
  struct Case {
    const char* given;
    const char* label;
    const char* found_as;
  };
  const Case cases[] = {
      {"music", "MUSIC", "MUSIC"},
      {"My Music", "MY MUSIC", "MY MUSIC"},
      {"collection01", "COLLECTION0", "COLLECTI.ON0"},
      {"a*b?c.d", "ABCD", "ABCD"},
      {"tab\tand\x1b", "TABAND", "TABAND"},
      {"   ", "", ""},
  };
  for (const Case& c : cases) {
    std::string l = dosfs::clean_label(c.given);
    EXPECT_EQ(l, c.label) << c.given;
    EXPECT_EQ(dosfs::label_search_name(l), c.found_as) << c.given;
  }
}

}  // namespace
