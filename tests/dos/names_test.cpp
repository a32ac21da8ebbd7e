#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/names.h"

namespace {

using dosfs::assign_dos_names;

TEST(Names, LegalEightDotThree) {
  struct Case {
    const char* name;
    bool legal;
  };
  const Case cases[] = {
      {"A", true},           {"README.TXT", true},  {"12345678.123", true},
      {"NO-EXT", true},      {"$!#%&'()", true},    {"@^_`{}~.-", true},
      {"123456789", false},  {"A.1234", false},     {"A.B.C", false},
      {"", false},           {".", false},          {"..", false},
      {".HIDDEN", false},    {"TRAIL.", false},     {"lower.txt", false},
      {"SP ACE", false},     {"PLUS+", false},      {"A,B", false},
      {"A;B", false},        {"A=B", false},        {"[X]", false},
      {"TAB\t", false},      {"\x81" "BC", false},  {"A*", false},
      {"A?", false},         {"A\\B", false},       {"A:B", false},
  };
  for (const Case& c : cases) EXPECT_EQ(dosfs::is_legal_83(c.name), c.legal) << c.name;
}

TEST(Names, AliasTable) {
  struct Case {
    std::vector<std::string> host;
    std::vector<std::string> dos;  // in the order of `host`
  };
  const Case cases[] = {
      {{"readme.txt", "README.TXT"}, {"README~1.TXT", "README.TXT"}},
      {{"Long File Name.mod", "longfilename.mod"}, {"LONGFI~1.MOD", "LONGFI~2.MOD"}},
      {{"LONGFI~1.MOD", "long file name.mod"}, {"LONGFI~1.MOD", "LONGFI~2.MOD"}},
      {{".bashrc", ".config.d"}, {"BASHRC~1", "CONFIG~1.D"}},
      {{"archive.tar.gz"}, {"ARCHIV~1.GZ"}},
      {{"song.mpeg3"}, {"SONG~1.MPE"}},
      {{"caf\xc3\xa9.mod", "\xe6\x97\xa5\xe6\x9c\xac.xm"}, {"CAF_~1.MOD", "__~1.XM"}},
      {{"a\x01\x1b[31m.s3m"}, {"A___31~1.S3M"}},
      {{"..."}, {"_~1"}},
      {{"a+b=c.it", "x y"}, {"A_B_C~1.IT", "XY~1"}},
      {{"name."}, {"NAME~1"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got = assign_dos_names(c.host);
    EXPECT_EQ(got, c.dos) << c.host[0];
  }
}

TEST(Names, AliasesDependOnlyOnTheDirectoryContents) {
  std::vector<std::string> host;
  for (int i = 0; i < 40; ++i) host.push_back("Track number " + std::to_string(i) + ".mod");
  host.push_back("TRACKN~3.MOD");  // a legal name that an alias would have taken
  host.push_back("track.MOD");
  std::vector<std::string> first = assign_dos_names(host);

  std::vector<std::string> shuffled = host;
  std::mt19937 rng(7);
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  std::vector<std::string> second = assign_dos_names(shuffled);
  for (size_t i = 0; i < shuffled.size(); ++i) {
    size_t at = std::find(host.begin(), host.end(), shuffled[i]) - host.begin();
    EXPECT_EQ(second[i], first[at]) << shuffled[i];
  }

  std::vector<std::string> sorted = first;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "names collide";
  for (const std::string& n : first) EXPECT_TRUE(dosfs::is_legal_83(n)) << n;
  EXPECT_EQ(first[40], "TRACKN~3.MOD");
  EXPECT_EQ(first[41], "TRACK.MOD");
  // Bytewise order: "Track number 0", "1", "10" to "19", "2", ... "9" last.
  EXPECT_EQ(first[0], "TRACKN~1.MOD");
  EXPECT_EQ(first[1], "TRACKN~2.MOD");
  EXPECT_EQ(first[10], "TRACKN~4.MOD") << "~3 is taken by a file of that name";
  EXPECT_EQ(first[9], "TRACK~41.MOD") << "the base shortens as the number grows";
}

TEST(Names, MaskMatching) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.*", "README.TXT", true},   {"*.*", "NOEXT", true},      {"*.*", ".", true},
      {"*.*", "..", true},           {"*.MOD", ".", false},       {"*.MOD", "..", false},
      {"*.MOD", "SONG.MOD", true},   {"*.mod", "SONG.MOD", true}, {"*.MOD", "SONG.MO", false},
      {"*", "NOEXT", true},          {"*", "SONG.MOD", false},    {"*.", "NOEXT", true},
      {"S*.M*", "SONG.MOD", true},   {"S*X.MOD", "SONG.MOD", true},  // after '*' nothing counts
      {"?.MOD", "A.MOD", true},      {"??.MOD", "A.MOD", true},   {"?.MOD", "AB.MOD", false},
      {"SONG.?", "SONG", true},      {"SONG.??D", "SONG.MOD", true},
      {"LONGFILENAME.MOD", "LONGFILE.MOD", true},  // the mask's fields are cut as DOS cuts
      {"A*.*", "B.TXT", false},      {"*.M?D", "X.MIX", false},   {"*.M?D", "X.MOD", true},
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
