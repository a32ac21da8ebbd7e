// SPDX-License-Identifier: GPL-2.0-or-later
// mkdemo DIR: a small tree of pleasant modules to try the player with:
// a few MODs, an S3M, a ZIP holding two modules and a subdirectory.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "modgen.h"

namespace {

using modgen::Cell;
using modgen::Note;
using modgen::Song;

// Composes short demo tunes and writes them as MOD, S3M and ZIP files under the directory given on
// the command line. Compose() expands the few choices in a Tune into a Song of six samples and
// four patterns; its melody comes from a generator started with the seed, so the same Tune gives
// the same Song. main() passes each Song through a module writer to Save(), or to Zip() for the
// pack.
struct Tune {
  const char* title;
  std::vector<int> roots;  // one chord root per bar (semitones from C)
  std::vector<bool> minor;
  int tempo;
  uint32_t seed;
  modgen::Wave lead;
};

uint32_t Next(uint32_t& x) {
  // A xorshift step. Zero would stay zero for good, so a seed must not be 0.
  x ^= x << 13, x ^= x >> 17, x ^= x << 5;
  return x;
}

Song Compose(const Tune& t) {
  Song s;
  s.title = t.title;
  s.tempo = t.tempo;
  s.samples.push_back(modgen::Tone("lead", t.lead, 32, 64, 32, 70));
  s.samples.back().volume = 40;
  s.samples.push_back(modgen::Tone("bass", modgen::Wave::kSaw, 32, 64, 32, 90));
  s.samples.back().volume = 48;
  s.samples.push_back(modgen::Pluck("pluck", modgen::Wave::kTriangle, 32, 6000, 5.0));
  s.samples.back().volume = 36;
  s.samples.push_back(modgen::Kick("kick", 3000));
  s.samples.push_back(modgen::Noise("snare", 2500, 6.0, 7));
  s.samples.back().volume = 40;
  s.samples.push_back(modgen::Noise("hat", 600, 8.0, 99));
  s.samples.back().volume = 24;
  const int major[7] = {0, 2, 4, 5, 7, 9, 11};
  uint32_t rng = t.seed;
  std::vector<int> melody_a, melody_b;
  // One roll from 0 to 99 for each of the 64 rows. It decides both whether a note sounds and which
  // one.
  for (int i = 0; i < 64; ++i) melody_a.push_back(static_cast<int>(Next(rng) % 100));
  for (int i = 0; i < 64; ++i) melody_b.push_back(static_cast<int>(Next(rng) % 100));

  // Adds one pattern of four bars with 16 rows each: lead on channel 0, bass on 1, broken chords
  // on 2, drums on 3.
  auto bars = [&](int first_bar, bool with_lead, const std::vector<int>& mel) {
    modgen::Pattern& p = s.AddPattern();
    int prev = 24;
    for (int bar = 0; bar < 4; ++bar) {
      // The chords wrap around: with four roots, first_bar 4 starts at the first chord again.
      int idx = (first_bar + bar) % static_cast<int>(t.roots.size());
      int root = t.roots[static_cast<size_t>(idx)];
      // Three semitones make the chord minor, four major. Both vectors share the index, so minor
      // needs an entry for each root.
      int third = t.minor[static_cast<size_t>(idx)] ? 3 : 4;
      int tones[4] = {root, root + third, root + 7, root + 12};
      for (int r = 0; r < 16; ++r) {
        int row = bar * 16 + r;
        // The bass plays the root, but on row 8 the fifth, folded into one octave: root 9 gives 16
        // % 12 = 4.
        if (r == 0 || r == 6 || r == 8 || r == 14)
          p.at(row, 1) = Cell{Note(1, 0) + (r == 8 ? (root + 7) % 12 : root), 2, 0, 0};
        if (r % 2 == 0) p.at(row, 2) = Cell{Note(2, 0) + tones[(r / 2) % 4] % 24, 3, 0, 0};
        // The order of the tests matters: kick and snare claim their rows first, and the hat takes
        // the even rows left over.
        if (r == 0 || r == 8 || (r == 10 && bar % 2))
          p.at(row, 3) = Cell{Note(2, 0), 4, 0, 0};
        else if (r == 4 || r == 12)
          p.at(row, 3) = Cell{Note(2, 5), 5, 0, 0};
        else if (r % 2 == 0)
          p.at(row, 3) = Cell{Note(3, 0), 6, 0, 0};
        if (!with_lead) continue;
        int m = mel[static_cast<size_t>(row)];
        bool strong = r % 4 == 0;
        // Every fourth row gets a chord tone. The rows between get a scale tone for rolls below
        // 35, a note cut above 92, and otherwise let the last note ring.
        if (strong || m < 35) {
          int target;
          if (strong)
            target = 24 + tones[m % 3] % 12;
          else
            target = 24 + major[m % 7];
          // An upward leap of more than 7 semitones drops an octave: after 24, a target of 33
          // becomes 21. The next two tests hold the lead within 12 to 35.
          if (target - prev > 7) target -= 12;
          if (target < 12) target += 12;
          if (target > 35) target -= 12;
          p.at(row, 0) = Cell{target, 1, 0, 0};
          prev = target;
        } else if (m > 92) {
          p.at(row, 0) = Cell{modgen::kNoteCut, 0, 0, 0};
        }
      }
    }
  };
  bars(0, false, melody_a);
  bars(0, true, melody_a);
  bars(4, true, melody_b);
  bars(0, true, melody_b);
  // Pattern 0 has no lead and serves once as the opening; patterns 1 and 2 are heard twice.
  s.orders = {0, 1, 2, 1, 3, 2};
  return s;
}

bool Save(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The file is closed even after a short write, and a failed close counts too, since buffered
  // bytes may be written only then.
  return std::fclose(f) == 0 && ok;
}

bool Zip(const std::string& path, const std::vector<modgen::NamedFile>& files) {
  std::vector<uint8_t> bytes = modgen::Pack("zip", files);
  // An empty result is how Pack() reports failure, so no file is created then.
  return !bytes.empty() && Save(path, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdemo DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  // The results are not checked, as the directories may exist already; if one is missing after
  // all, Save() fails to open its file.
  mkdir(dir.c_str(), 0755);
  mkdir((dir + "/MORE").c_str(), 0755);
  using W = modgen::Wave;
  // Roots 0, 9, 5, 7 with the second one minor are C, A minor, F and G.
  Tune sunrise{"Sunrise", {0, 9, 5, 7}, {false, true, false, false}, 125, 11, W::kSquare};
  Tune harbour{"Harbour Lights", {9, 5, 0, 7}, {true, false, false, false}, 112, 23, W::kTriangle};
  Tune night{"Night Car", {0, 7, 9, 5}, {false, false, true, false}, 140, 37, W::kSaw};
  Tune arcade{"Arcade", {5, 7, 0, 0}, {false, false, false, false}, 150, 41, W::kSquare};
  Tune drift{"Drift", {9, 7, 5, 7}, {true, false, false, false}, 100, 53, W::kSine};
  Tune lullaby{"Lullaby", {0, 5, 0, 7}, {false, false, false, false}, 90, 67, W::kSine};
  // The chain stops at the first failure, and files written before it stay.
  bool ok = Save(dir + "/SUNRISE.MOD", modgen::WriteMod(Compose(sunrise))) &&
            Save(dir + "/HARBOUR.MOD", modgen::WriteMod(Compose(harbour))) &&
            Save(dir + "/NIGHTCAR.S3M", modgen::WriteS3m(Compose(night))) &&
            Save(dir + "/MORE/LULLABY.MOD", modgen::WriteMod(Compose(lullaby))) &&
            Zip(dir + "/PACK.ZIP",
                {{"ARCADE.MOD", modgen::WriteMod(Compose(arcade))},
                 {"DRIFT.S3M", modgen::WriteS3m(Compose(drift))},
                 {"README.TXT", {'T', 'w', 'o', ' ', 't', 'u', 'n', 'e', 's', '\r', '\n'}}});
  if (!ok) {
    std::fprintf(stderr, "mkdemo: cannot write into %s\n", dir.c_str());
    return 1;
  }
  std::printf("Demo modules written to %s\n", dir.c_str());
  return 0;
}
