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
  // Channels from 0; false when the module has no such channel.
  bool SetMute(int channel, bool mute);
  bool muted(int channel) const;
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

  openmpt_module_ext* ext_ = nullptr;
  openmpt_module* mod_ = nullptr;
  struct Interactive;
  Interactive* interactive_ = nullptr;
  ModuleInfo info_;
  uint64_t serial_ = 0;
  int rate_ = 44100;
  bool mono_ = false, looping_ = false;
  double pass_seconds_ = 0, repeat_seconds_ = 0;
  bool in_repeat_ = false;
  int64_t left_in_pass_ = 0;  // frames to the end of the pass playing
  int64_t decoded_ = 0;
  int64_t fade_start_ = -1, fade_frames_ = 0;
  std::vector<int16_t> scratch_;
};

// 16-bit frames to output bytes: 16-bit signed or 8-bit unsigned, stereo.
void ConvertFrames(const int16_t* in, int frames, bool eight_bit, uint8_t* out);
// Bytes per output frame.
inline int FrameBytes(bool eight_bit) { return eight_bit ? 2 : 4; }

}  // namespace dmp
