// One module through libopenmpt: loading with the player's settings, and
// rendering it in blocks of frames, with the fade at the end of the repeat.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct openmpt_module;

namespace dmp {

struct Settings;

struct ModuleInfo {
  std::string title;
  std::string format;  // long name, e.g. "ProTracker MOD"
  std::string type;    // short name, e.g. "mod"
  int channels = 0;
  int orders = 0;
  double seconds = 0;  // one pass
};

struct Position {
  int order = 0, pattern = 0, row = 0, rows = 0;
  double seconds = 0;
  float vu[32] = {};
};

class Decoder {
 public:
  Decoder() = default;
  ~Decoder();
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // False with the reason when libopenmpt cannot read the bytes.
  bool Load(const std::vector<uint8_t>& bytes, const Settings& settings, std::string& why);
  const ModuleInfo& info() const { return info_; }

  // Renders up to `frames` frames of interleaved stereo into `out`
  // (2 * frames floats; both channels equal in mono). 0 at the end.
  int Render(float* out, int frames);
  Position position() const;
  void set_volume(int percent);

 private:
  int Decode(float* out, int frames);  // straight from libopenmpt, stereo
  void Snapshot();

  openmpt_module* mod_ = nullptr;
  ModuleInfo info_;
  int rate_ = 44100;
  bool mono_ = false;
  // Without -L the output runs behind the decoder by the fade, so that the
  // fade can be laid over the end once the decoder has found it.
  int64_t delay_ = 0;             // frames held back
  std::vector<float> held_;       // ring of (delay_ + kMaxChunk) stereo frames
  int64_t decoded_ = 0, given_ = 0;
  bool ended_ = false;
  int64_t fade_start_ = -1, fade_frames_ = 0;
  std::vector<float> scratch_;
  struct Snap {
    int64_t at;
    Position position;
  };
  std::vector<Snap> snaps_;
  size_t snap_count_ = 0;
};

// Float frames to output bytes: 16-bit signed or 8-bit unsigned, stereo.
void ConvertFrames(const float* in, int frames, bool eight_bit, uint8_t* out);
// Bytes per output frame.
inline int FrameBytes(bool eight_bit) { return eight_bit ? 2 : 4; }

}  // namespace dmp
