// SPDX-License-Identifier: GPL-2.0-or-later
// The pure parts of the player's views: the spectrum, the pattern's cell
// forms, scrolling, the message's lines, the tap on the output, and what
// they read of a module through libopenmpt.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_ext.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "modgen.h"
#include "outside/player/pattern_cells.h"
#include "outside/player/scroll.h"
#include "outside/player/song.h"
#include "outside/player/spectrum.h"
#include "outside/player/tap.h"
#include "outside/player/view.h"

namespace {

using dmp::CellForm;
using dmp::CellPart;

// Interleaved stereo: a sine of `left_hz` on the left and `right_hz` on the
// right (0 for silence), at `amplitude` of full scale.
std::vector<int16_t> Sines(double left_hz, double right_hz, int rate, int frames,
                           double amplitude = 0.5) {
  // Two values a frame, left at the even index and right at the odd one. The cast comes before the
  // doubling, so the size is worked out in size_t.
  std::vector<int16_t> v(static_cast<size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / rate;
    v[2 * static_cast<size_t>(i)] = static_cast<int16_t>(
        left_hz > 0 ? amplitude * 32767 * std::sin(2 * M_PI * left_hz * t) : 0);
    v[2 * static_cast<size_t>(i) + 1] = static_cast<int16_t>(
        right_hz > 0 ? amplitude * 32767 * std::sin(2 * M_PI * right_hz * t) : 0);
  }
  return v;
}

// Runs tones in rising order through one Spectrum and checks the loudest band against the band
// edges. Band b spans edges[b] to edges[b + 1], so there is one more edge than there are bands.
TEST(Spectrum, ThePeakBandHoldsTheToneAndRisesWithIt) {
  const int rate = 44100, bands = 38;
  dmp::Spectrum spectrum(2048);
  std::vector<double> edges = dmp::BandEdges(bands, rate);
  // Starts below band 0, so that the lowest tone may land in the first band and still count as a
  // rise.
  int previous = -1;
  for (double hz : {55.0, 110.0, 440.0, 1000.0, 3520.0, 12000.0}) {
    std::vector<int16_t> s = Sines(hz, 0, rate, 4096);
    dmp::SpectrumBands out;
    spectrum.Analyse(s.data(), 4096, rate, bands, out);
    int peak = dmp::PeakBand(out.left);
    // This has to stop the test: a negative peak cast to size_t would index far outside edges and
    // the bands.
    ASSERT_GE(peak, 0);
    // Within a bin of the tone: at the low end the bands are narrower.
    double bin = static_cast<double>(rate) / spectrum.size();
    // With a size of 2048 at 44100 Hz a bin is about 21.5 Hz, so for the 55 Hz tone the band may
    // start as high as 76.5 Hz or end as low as 33.5 Hz.
    EXPECT_LE(edges[static_cast<size_t>(peak)], hz + bin) << hz;
    EXPECT_GE(edges[static_cast<size_t>(peak) + 1], hz - bin) << hz;
    // Strictly greater: two of these tones sharing a band would fail here.
    EXPECT_GT(peak, previous) << hz;
    previous = peak;
    // Half of full scale is about -6 dB, in the band and at the peak.
    EXPECT_NEAR(out.left[static_cast<size_t>(peak)], -6.0, 1.5) << hz;
    // 20 * log10(0.5) is -6.02 dB. The peak is held to 0.1 dB, while the band above gets 1.5 dB of
    // room.
    EXPECT_NEAR(out.peak_left_db, -6.0, 0.1);
    // The silent side stays at the floor.
    EXPECT_EQ(out.peak_right_db, dmp::kSpectrumFloorDb);
    EXPECT_EQ(*std::max_element(out.right.begin(), out.right.end()), dmp::kSpectrumFloorDb);
  }
}

// A different tone on each side, so mixed or swapped channels would put a peak in the wrong band.
// Even at 8000 Hz the 2500 Hz tone lies below half the rate.
TEST(Spectrum, LeftAndRightApartAndAtAnyRate) {
  for (int rate : {8000, 22050, 48000}) {
    dmp::Spectrum spectrum(1024);
    std::vector<int16_t> s = Sines(300, 2500, rate, 3000);
    dmp::SpectrumBands out;
    spectrum.Analyse(s.data(), 3000, rate, 30, out);
    std::vector<double> edges = dmp::BandEdges(30, rate);
    int l = dmp::PeakBand(out.left), r = dmp::PeakBand(out.right);
    // One percent of slack at both edges: the band may start as high as 303 Hz or end as low as
    // about 297 Hz.
    EXPECT_TRUE(edges[static_cast<size_t>(l)] <= 300 * 1.01 &&
                300 <= edges[static_cast<size_t>(l) + 1] * 1.01)
        << rate;
    EXPECT_TRUE(edges[static_cast<size_t>(r)] <= 2500 * 1.01 &&
                2500 <= edges[static_cast<size_t>(r) + 1] * 1.01)
        << rate;
    // No band may reach above half the sampling rate; the 1e-6 only allows for rounding in the
    // edges.
    EXPECT_LE(edges.back(), rate / 2.0 + 1e-6);
  }
  // Fewer frames than a transform: the rest is silence, not old data.
  dmp::Spectrum spectrum(2048);
  std::vector<int16_t> loud = Sines(1000, 1000, 44100, 2048);
  dmp::SpectrumBands out;
  spectrum.Analyse(loud.data(), 2048, 44100, 20, out);
  // 200 values are 100 stereo frames, far short of the 2048 the transform takes.
  std::vector<int16_t> quiet(200, 0);
  // Uses the same Spectrum and the same out as the loud call, since only then could old samples or
  // old band levels show through.
  spectrum.Analyse(quiet.data(), 100, 44100, 20, out);
  EXPECT_EQ(*std::max_element(out.left.begin(), out.left.end()), dmp::kSpectrumFloorDb);
}

TEST(Spectrum, HalfRows) {
  struct Case {
    float db;
    int half_rows;
  };
  // With a floor of -90 dB and 20 half rows, -60 dB is 30 / 90 * 20 = 6.67 and gives 7, while -88
  // dB is 0.44 and gives 0: rounded to the nearest. Levels below the floor or above 0 dB are held
  // to 0 and 20.
  const Case cases[] = {{-90, 0}, {-100, 0}, {0, 20}, {3, 20}, {-45, 10}, {-60, 7}, {-88, 0}};
  for (const Case& c : cases) EXPECT_EQ(dmp::HalfRows(c.db, -90, 20), c.half_rows) << c.db;
}

TEST(PatternCells, TheWidestFormThatShowsEveryChannel) {
  struct Case {
    int channels, columns;
    CellForm form;
    int width, shown;
  };
  // A width counts the blank after the cell, which the last cell can do without. Five full cells
  // take 5 * 15 - 1 = 74 columns and just fit; six would take 89, so the form drops to note and
  // instrument. Likewise 11 * 7 - 1 = 76 and 19 * 4 - 1 = 75 are too wide. From 38 channels the
  // marks lose their blank, and past 74 channels some are not shown.
  const Case cases[] = {
      {1, 74, CellForm::kFull, 15, 1},
      {5, 74, CellForm::kFull, 15, 5},
      {6, 74, CellForm::kNoteInstrument, 7, 6},
      {8, 74, CellForm::kNoteInstrument, 7, 8},
      {10, 74, CellForm::kNoteInstrument, 7, 10},
      {11, 74, CellForm::kNote, 4, 11},
      {18, 74, CellForm::kNote, 4, 18},
      {19, 74, CellForm::kMark, 2, 19},
      {32, 74, CellForm::kMark, 2, 32},
      {37, 74, CellForm::kMark, 2, 37},
      {38, 74, CellForm::kMark, 1, 38},
      {74, 74, CellForm::kMark, 1, 74},
      {100, 74, CellForm::kMark, 1, 74},
      {8, 40, CellForm::kNote, 4, 8},
  };
  for (const Case& c : cases) {
    dmp::CellLayout l = dmp::ChooseLayout(c.channels, c.columns);
    EXPECT_EQ(l.form, c.form) << c.channels << " in " << c.columns;
    EXPECT_EQ(l.width, c.width) << c.channels << " in " << c.columns;
    EXPECT_EQ(l.shown, c.shown) << c.channels << " in " << c.columns;
    // Takes off the last cell's blank, which exists only where a cell is wider than one column.
    EXPECT_LE(l.shown * l.width - (l.width > 1 ? 1 : 0), c.columns);
  }
}

TEST(PatternCells, TextAndPartsInEachForm) {
  dmp::PatternCell full{"C-5", "01", "v64", "A0F", CellPart::kVolume, CellPart::kTiming, false};
  dmp::PatternCell empty;
  dmp::PatternCell effect_only{"", "", "", "E02", CellPart::kOther, CellPart::kPitch, false};
  dmp::PatternCell stop{"===", "", "", "", CellPart::kOther, CellPart::kOther, true};
  struct Case {
    const dmp::PatternCell* cell;
    CellForm form;
    int chars;
    std::string text;
    std::string parts;  // a letter per part: . n i p v a t o
  };
  // The character count is the layout's width less its blank: 14 for 15, 6 for 7, 3 for 4. In the
  // one-character form a note gives its first letter and a stop "^"; a cell with only an effect
  // gets a mark in the effect's kind, told apart from the empty cell's. The last case cuts the
  // full form at 10, which drops the effect and the blank before it.
  const Case cases[] = {
      {&full, CellForm::kFull, 14, "C-5 01 v64 A0F", "nnn.ii.vvv.ttt"},
      {&empty, CellForm::kFull, 14, "... .. ... ...", ".............."},
      {&effect_only, CellForm::kFull, 14, "... .. ... E02", "...........ppp"},
      {&full, CellForm::kNoteInstrument, 6, "C-5 01", "nnn.ii"},
      {&full, CellForm::kNote, 3, "C-5", "nnn"},
      {&full, CellForm::kMark, 1, "C", "n"},
      {&stop, CellForm::kMark, 1, "^", "n"},
      {&effect_only, CellForm::kMark, 1, "\xF9", "p"},
      {&empty, CellForm::kMark, 1, "\xFA", "."},
      {&full, CellForm::kFull, 10, "C-5 01 v64", "nnn.ii.vvv"},
  };
  auto letters = [](const std::vector<CellPart>& parts) {
    std::string s;
    // Indexes by the enumerator's value, so the letters must stand in the order CellPart declares
    // them; a part added in the enum needs its letter at the same place.
    for (CellPart p : parts) s += ".nipvato"[static_cast<int>(p)];
    return s;
  };
  for (const Case& c : cases) {
    std::string text;
    std::vector<CellPart> parts;
    dmp::FormatCell(*c.cell, c.form, c.chars, text, parts);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(letters(parts), c.parts) << c.text;
  }
}

TEST(Scroll, MovesAndFollows) {
  struct Case {
    int first, delta, total, visible, want;
  };
  // The furthest first line is total - visible, 60 - 16 = 44, and a list shorter than the window
  // stays at 0. The last case moves by nothing and is still pulled back from 50 to 44.
  const Case by[] = {{0, 1, 60, 16, 1},     {0, -1, 60, 16, 0}, {44, 1, 60, 16, 44},
                     {40, 100, 60, 16, 44}, {0, 5, 10, 16, 0},  {50, 0, 60, 16, 44}};
  for (const Case& c : by)
    EXPECT_EQ(dmp::ScrollBy(c.first, c.delta, c.total, c.visible), c.want)
        << c.first << "+" << c.delta;
  struct To {
    int first, selected, total, visible, want;
  };
  // Moves only as far as it takes to show the selection. Ten lines from 0 end at 9, so selecting
  // 10 moves to 1 and selecting 31 to 22; a selection above the window becomes its first line, and
  // one already inside moves nothing. An empty list gives 0.
  const To to[] = {{0, 5, 32, 10, 0},  {0, 10, 32, 10, 1}, {0, 31, 32, 10, 22},
                   {20, 3, 32, 10, 3}, {5, 8, 32, 10, 5},  {0, 0, 0, 10, 0}};
  for (const To& c : to)
    EXPECT_EQ(dmp::ScrollTo(c.first, c.selected, c.total, c.visible), c.want) << c.selected;
}

TEST(Message, LinesAsTheTextEndsThemAndBrokenAtBlanks) {
  struct Case {
    std::string text;
    int width;
    std::vector<std::string> lines;
  };
  // "\r\n" is one line end, not two, and an end after the last line adds no empty line. "hello
  // big" is exactly 9 wide and the blank it breaks at is dropped; a word longer than the width is
  // cut at the width.
  const Case cases[] = {
      {"one\r\ntwo\rthree\nfour", 76, {"one", "two", "three", "four"}},
      {"a\n\nb\n", 76, {"a", "", "b"}},
      {"hello big world", 9, {"hello big", "world"}},
      {"abcdefghijk", 4, {"abcd", "efgh", "ijk"}},
      {"", 76, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(dmp::MessageLines(c.text, c.width), c.lines) << c.text;
}

// Frame i holds i and -i, so the values show which frame was read and that the sides are not
// swapped. Window's first argument is the count of frames added up to the window's end: 12 with a
// length of 4 means frames 9 to 12.
TEST(SoundTap, AWindowOfWhatWasAddedLast) {
  dmp::SoundTap tap(8);
  std::vector<int16_t> frames;
  for (int i = 1; i <= 12; ++i)
    frames.insert(frames.end(), {static_cast<int16_t>(i), static_cast<int16_t>(-i)});
  tap.Add(frames.data(), 5);
  // The offset is in values, 10 for the 5 frames already added. These 7 go past the end of the
  // 8-frame ring.
  tap.Add(frames.data() + 10, 7);  // 12 in all; the ring keeps 5 to 12
  EXPECT_EQ(tap.total(), 12u);
  std::vector<int16_t> out(8);
  tap.Window(12, 4, out.data());
  EXPECT_EQ(out, (std::vector<int16_t>{9, -9, 10, -10, 11, -11, 12, -12}));
  tap.Window(10, 4, out.data());  // across the ring's end
  EXPECT_EQ(out, (std::vector<int16_t>{7, -7, 8, -8, 9, -9, 10, -10}));
  // Frames no longer kept, and frames before the start, are silence.
  tap.Window(6, 4, out.data());
  EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 0, 0, 5, -5, 6, -6}));
  // This window would begin two frames before the first one, and frames 1 and 2 have been
  // overwritten, so none of it is left.
  tap.Window(2, 4, out.data());
  EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 0, 0, 0, 0, 0, 0}));
  // Nor are frames not yet added made up.
  tap.Window(14, 4, out.data());
  EXPECT_EQ(out, (std::vector<int16_t>{11, -11, 12, -12, 0, 0, 0, 0}));
}

// Owns the libopenmpt handle for one test. The tests declare it before the Song that gets the raw
// pointer, so the Song is destroyed first.
struct Module {
  openmpt_module_ext* ext = nullptr;
  explicit Module(const std::vector<uint8_t>& bytes) {
    // Logging and errors are silenced and no error code is asked for, so a failed load shows only
    // as a null ext; the tests assert on it before use.
    ext = openmpt_module_ext_create_from_memory(bytes.data(), bytes.size(), openmpt_log_func_silent,
                                                nullptr, openmpt_error_func_ignore, nullptr,
                                                nullptr, nullptr, nullptr);
  }
  ~Module() {
    if (ext) openmpt_module_ext_destroy(ext);
  }
};

// Effects of each kind, with libopenmpt's formatting and its own kinds.
TEST(Song, CellsWithTheirEffectsKinds) {
  modgen::Song s;
  s.samples.push_back(modgen::Tone("sine", modgen::Wave::kSine, 32, 8, 4));
  modgen::Pattern& p = s.AddPattern();
  // A cell is note, instrument, effect and parameter, placed by row and channel. Note 12 reads
  // back as "C-5".
  p.at(0, 0) = {12, 1, 0x1, 0x04};
  p.at(1, 0) = {modgen::kNoNote, 0, 0xA, 0x04};
  p.at(2, 0) = {modgen::kNoNote, 0, 0x8, 0x40};
  p.at(3, 0) = {modgen::kNoNote, 0, 0xF, 0x06};
  p.at(4, 0) = {modgen::kNoNote, 0, 0x9, 0x10};
  p.at(5, 0) = {modgen::kNoNote, 0, 0xC, 0x20};
  p.at(6, 0) = {modgen::kNoteCut, 0, 0, 0};
  s.orders = {0};
  Module m(modgen::WriteMod(s));
  ASSERT_TRUE(m.ext);
  dmp::Song song(m.ext);
  EXPECT_EQ(song.Rows(0), 64);
  struct Case {
    int row;
    std::string effect;
    CellPart kind;
  };
  const Case cases[] = {{0, "104", CellPart::kPitch},   {1, "A04", CellPart::kVolume},
                        {2, "880", CellPart::kPanning}, {3, "F06", CellPart::kTiming},
                        {4, "910", CellPart::kOther},   {5, "C20", CellPart::kVolume}};
  for (const Case& c : cases) {
    dmp::PatternCell cell = song.Cell(0, c.row, 0);
    EXPECT_EQ(cell.effect, c.effect) << c.row;
    EXPECT_EQ(cell.effect_kind, c.kind) << c.row;
  }
  dmp::PatternCell first = song.Cell(0, 0, 0);
  EXPECT_EQ(first.note, "C-5");
  EXPECT_EQ(first.instrument, "01");
  EXPECT_FALSE(first.note_stop);
  // Row 7 was never written; its note and effect come back as empty strings, not as dots.
  EXPECT_TRUE(song.Cell(0, 7, 0).note.empty());
  EXPECT_TRUE(song.Cell(0, 7, 0).effect.empty());
}

// What each channel plays: the last note of the pattern up to the row, its
// instrument and the volume set since; a stop leaves nothing (a MOD has no
// stop: its cut is a volume of 0).
TEST(Song, ChannelsNow) {
  modgen::Song s;
  s.channels = 4;
  s.samples.push_back(modgen::Tone("one", modgen::Wave::kSine, 32, 8, 4));
  s.samples.push_back(modgen::Tone("two", modgen::Wave::kSquare, 32, 8, 4));
  modgen::Pattern& p = s.AddPattern();
  p.at(0, 0) = {12, 1, 0, 0};
  // Effect 0xC sets the volume: 0x30 is the 48 expected at row 5, which outlasts the new note at
  // row 4.
  p.at(2, 0) = {modgen::kNoNote, 0, 0xC, 0x30};
  p.at(4, 0) = {24, 0, 0, 0};  // a new note, the instrument kept
  p.at(1, 1) = {19, 2, 0xC, 0x10};
  p.at(0, 2) = {12, 1, 0, 0};
  p.at(3, 2) = {modgen::kNoteCut, 0, 0, 0};
  s.orders = {0};
  // The same song goes through both formats; only the cut on the third channel may read
  // differently.
  for (bool it : {false, true}) {
    Module m(it ? modgen::WriteIt(s) : modgen::WriteMod(s));
    ASSERT_TRUE(m.ext);
    dmp::Song song(m.ext);
    std::vector<dmp::ChannelNow> at5 = song.Channels(0, 5, 4);
    ASSERT_EQ(at5.size(), 4u);
    EXPECT_EQ(at5[0].note, "C-6");
    EXPECT_EQ(at5[0].instrument, 1);
    EXPECT_EQ(at5[0].volume, 48);
    EXPECT_EQ(at5[1].note, "G-5");
    EXPECT_EQ(at5[1].instrument, 2);
    EXPECT_EQ(at5[1].volume, 16);
    EXPECT_EQ(at5[2].note, it ? "" : "C-5") << it;
    EXPECT_EQ(at5[2].volume, it ? -1 : 0) << it;
    // A channel with nothing in it gives an empty note, instrument 0 and volume -1, where -1 means
    // not known rather than silent.
    EXPECT_EQ(at5[3].note, "");
    EXPECT_EQ(at5[3].instrument, 0);
    EXPECT_EQ(at5[3].volume, -1);
    // Before the volume was set the channel's volume is not known.
    std::vector<dmp::ChannelNow> at1 = song.Channels(0, 1, 4);
    EXPECT_EQ(at1[0].note, "C-5");
    EXPECT_EQ(at1[0].volume, -1);
    // The cut is on row 3, so at row 1 the note still stands in both formats.
    EXPECT_EQ(at1[2].note, "C-5");
  }
}

TEST(Song, TheMessageIsTheModulesOwnOrNone) {
  modgen::Song s;
  s.channels = 4;
  s.samples.push_back(modgen::Tone("A sample name", modgen::Wave::kSine, 32, 8, 4));
  s.AddPattern();
  s.orders = {0};
  // A MOD has no message: libopenmpt's "message" would list the samples.
  Module mod(modgen::WriteMod(s));
  ASSERT_TRUE(mod.ext);
  EXPECT_EQ(dmp::SongMessage(mod.ext), "");
  // Set only after the MOD has been written. The sample keeps its name, so the IT's lines also
  // show that the name does not get in among them.
  s.message = "First line\nSecond line";
  Module it(modgen::WriteIt(s));
  ASSERT_TRUE(it.ext);
  std::vector<std::string> lines = dmp::MessageLines(dmp::SongMessage(it.ext), 76);
  EXPECT_EQ(lines, (std::vector<std::string>{"First line", "Second line"}));
}

// Left and Right belong to the pattern view only when its channels do not
// all fit; otherwise they go on to move through the list.
TEST(PatternView, LeftAndRightScrollOnlyWhatDoesNotFit) {
  std::unique_ptr<dmp::View> view = dmp::MakePatternView();
  dmp::ModuleInfo info;
  dmp::ViewContext context;
  // The context keeps a pointer to info, so the channel count set in the loop reaches the view
  // without a new context.
  context.info = &info;
  struct Case {
    int channels;
    uint16_t key;
    bool taken;
  };
  // 74 channels still fit at one column each, as in the layout test, so Left is passed on; 100 do
  // not. The last key is neither Left nor Right and is refused even then. One view serves all the
  // cases, so Left with 100 channels comes after a Right has been taken.
  const Case cases[] = {{8, 0x4D00, false},  {64, 0x4D00, false}, {74, 0x4B00, false},
                        {100, 0x4D00, true}, {100, 0x4B00, true}, {100, 0x316E, false}};
  for (const Case& c : cases) {
    info.channels = c.channels;
    EXPECT_EQ(view->Key(c.key, context), c.taken) << c.channels << " " << std::hex << c.key;
  }
}

}  // namespace
