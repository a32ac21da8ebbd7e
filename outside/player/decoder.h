// SPDX-License-Identifier: GPL-2.0-or-later
// One module through libopenmpt: loading one of its subsongs with the
// player's settings, and rendering it straight to 16-bit frames, with the
// fade over the end of the repeat.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct openmpt_module;
struct openmpt_module_ext;

namespace dmp {

struct Settings;

struct ModuleInfo {
  std::string title;
  std::string format;  // long name, e.g. "ProTracker MOD"
  std::string type;    // short name, e.g. "mod"
  std::string message;
  std::vector<std::string> instruments, samples;
  int channels = 0;
  int orders = 0;
  int first_order = 0, last_order = 0;  // the orders of the subsong playing
  int subsongs = 1, subsong = 0;
  double seconds = 0;  // what will really play: one pass, or with the repeat
};

struct Position {
  int order = 0, pattern = 0, row = 0, rows = 0;  // from 0, as libopenmpt counts
  double seconds = 0;
  float vu[32] = {};
};

// One cell of a pattern as the pattern view shows it.
struct Cell {
  std::string note, instrument, volume, effect;
};

class Decoder {
 public:
  // libopenmpt builds its resampler's tables once in a process, with its
  // first module, for 8 to 30 ms: begun at once on a thread of its own,
  // that is done while the player starts up, reads the module and connects.
  // The calling thread moves to another CPU for it.
  static void PrimeLibrary();

  Decoder() = default;
  ~Decoder();
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // False with the reason when libopenmpt cannot read the bytes. A subsong
  // past the module's last is its last one.
  bool Load(const std::vector<uint8_t>& bytes, const Settings& settings, int subsong, std::string& why);
  const ModuleInfo& info() const { return info_; }

  // Renders up to `frames` frames of interleaved 16-bit stereo into `out`
  // (both channels equal in mono). 0 at the end.
  int Render(int16_t* out, int frames);
  Position position() const;
  void set_volume(int percent);
  // Channels from 0; false when the module has no such channel. Muting or
  // unmuting one ends a solo, the others keeping what the solo made them.
  bool SetMute(int channel, bool mute);
  bool muted(int channel) const;
  // Only `channel` heard, or with -1 the mutes as they were before it.
  void Solo(int channel);
  int solo() const { return solo_; }
  void UnmuteAll();
  // Tempo in percent of the module's own, pitch in semitones.
  void SetTempo(int percent);
  int tempo() const { return tempo_; }
  void SetPitch(int semitones);
  int pitch() const { return pitch_; }
  // Moves by seconds or by rows from where the decoder is, within the
  // subsong's own orders.
  void SeekSeconds(double delta);
  void SeekRows(int delta);
  // The subsong again from its start.
  void Restart();

  // Where the decoder is, to come back to after the sound queued behind it
  // has been dropped: whatever is rendered after Rewind(mark) follows what
  // was rendered up to mark() without a gap, with the settings of now.
  struct Mark {
    int order = 0, row = 0;
    double seconds = 0;
    double tempo_factor = 1;
    double decoded = 0, left_in_pass = 0;
    bool in_repeat = false;
  };
  Mark mark() const;
  void Rewind(const Mark& mark);
  // Looping on: the switch's repeat and fade; off: the module ends at the
  // end of the pass it is in.
  void SetLooping(bool on);
  bool looping() const { return looping_; }
  // Jumps `delta` orders from the current one.
  void SkipOrders(int delta);
  Cell PatternCell(int pattern, int row, int channel) const;
  // For the views that read the module through libopenmpt's own interfaces.
  openmpt_module_ext* ext() const { return ext_; }
  // A number of its own for each module loaded in this process, so that
  // what a view keeps of one is never taken for another's.
  uint64_t serial() const { return serial_; }
  int PatternRows(int pattern) const;

 private:
  void PlanFade();
  void ApplyMutes();
  double TempoFactor() const { return tempo_ / 100.0; }
  // After a jump to `at` seconds (libopenmpt's, at the tempo of now).
  void Jumped(double at);
  void SyncTo(double row_start);

  openmpt_module_ext* ext_ = nullptr;
  openmpt_module* mod_ = nullptr;
  struct Interactive;
  Interactive* interactive_ = nullptr;
  ModuleInfo info_;
  uint64_t serial_ = 0;
  int rate_ = 44100;
  bool mono_ = false, looping_ = false;
  double pass_seconds_ = 0, repeat_seconds_ = 0;
  // Where the module goes back to at its end lies outside the subsong's
  // orders: the repeat starts at the subsong's start instead.
  bool repeat_from_start_ = false;
  int start_order_ = 0, start_row_ = 0;
  bool in_repeat_ = false;
  // Counted in frames of the module at its own tempo, so that a tempo
  // change moves the end with the music.
  double left_in_pass_ = 0;  // to the end of the pass playing
  double decoded_ = 0;
  double fade_start_ = -1, fade_frames_ = 0;
  std::vector<int16_t> scratch_;
  std::vector<bool> muted_;  // as the user set them, under any solo
  int solo_ = -1;
  int tempo_ = 100, pitch_ = 0;
};

// 16-bit frames to output bytes: 16-bit signed or 8-bit unsigned, stereo.
void ConvertFrames(const int16_t* in, int frames, bool eight_bit, uint8_t* out);
// Bytes per output frame.
inline int FrameBytes(bool eight_bit) { return eight_bit ? 2 : 4; }

}  // namespace dmp
