#include "decoder.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "settings.h"

namespace dmp {
namespace {

constexpr double kFadeSeconds = 4.0;
constexpr int kMaxChunk = 4096;

std::string Metadata(openmpt_module* mod, const char* key) {
  const char* v = openmpt_module_get_metadata(mod, key);
  std::string s = v ? v : "";
  openmpt_free_string(v);
  return s;
}

int32_t GainMillibel(int percent) {
  if (percent <= 0) return INT32_MIN / 2;
  return static_cast<int32_t>(std::lround(2000.0 * std::log10(percent / 100.0)));
}

}  // namespace

Decoder::~Decoder() {
  if (mod_) openmpt_module_destroy(mod_);
}

bool Decoder::Load(const std::vector<uint8_t>& bytes, const Settings& settings, std::string& why) {
  if (mod_) openmpt_module_destroy(mod_);
  mod_ = nullptr;
  int error = 0;
  const char* message = nullptr;
  mod_ = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr,
                                            openmpt_error_func_ignore, nullptr, &error, &message, nullptr);
  if (!mod_) {
    why = "not a module";
    openmpt_free_string(message);
    return false;
  }
  openmpt_free_string(message);
  rate_ = settings.rate;
  mono_ = settings.mono;
  openmpt_module_set_repeat_count(mod_, settings.no_loop ? 0 : 1);
  openmpt_module_set_render_param(mod_, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, settings.quality ? 0 : 2);
  openmpt_module_set_render_param(mod_, OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT, settings.separation);
  set_volume(settings.volume);
  info_ = ModuleInfo{};
  info_.title = Metadata(mod_, "title");
  info_.format = Metadata(mod_, "type_long");
  info_.type = Metadata(mod_, "type");
  info_.channels = openmpt_module_get_num_channels(mod_);
  info_.orders = openmpt_module_get_num_orders(mod_);
  info_.seconds = openmpt_module_get_duration_seconds(mod_);
  if (!std::isfinite(info_.seconds) || info_.seconds < 0) info_.seconds = 0;
  delay_ = settings.no_loop ? 0 : static_cast<int64_t>(kFadeSeconds * rate_);
  held_.assign(static_cast<size_t>(delay_ + kMaxChunk) * 2, 0.0f);
  scratch_.assign(kMaxChunk * 2, 0.0f);
  snaps_.assign(static_cast<size_t>(delay_ / 256 + 16), Snap{});
  snap_count_ = 0;
  decoded_ = given_ = 0;
  ended_ = false;
  fade_start_ = -1;
  fade_frames_ = 0;
  return true;
}

void Decoder::set_volume(int percent) {
  if (mod_) openmpt_module_set_render_param(mod_, OPENMPT_MODULE_RENDER_MASTERGAIN_MILLIBEL, GainMillibel(percent));
}

int Decoder::Decode(float* out, int frames) {
  size_t got;
  if (mono_) {
    got = openmpt_module_read_float_mono(mod_, rate_, static_cast<size_t>(frames), scratch_.data());
    for (size_t i = got; i-- > 0;) out[2 * i] = out[2 * i + 1] = scratch_[i];
  } else {
    got = openmpt_module_read_interleaved_float_stereo(mod_, rate_, static_cast<size_t>(frames), out);
  }
  return static_cast<int>(got);
}

void Decoder::Snapshot() {
  Snap& s = snaps_[snap_count_++ % snaps_.size()];
  s.at = decoded_;
  s.position.order = openmpt_module_get_current_order(mod_);
  s.position.pattern = openmpt_module_get_current_pattern(mod_);
  s.position.row = openmpt_module_get_current_row(mod_);
  s.position.rows = openmpt_module_get_pattern_num_rows(mod_, s.position.pattern);
  s.position.seconds = openmpt_module_get_position_seconds(mod_);
  int ch = info_.channels < 32 ? info_.channels : 32;
  for (int i = 0; i < ch; ++i) s.position.vu[i] = openmpt_module_get_current_channel_vu_mono(mod_, i);
}

int Decoder::Render(float* out, int frames) {
  if (!mod_ || frames <= 0) return 0;
  if (frames > kMaxChunk) frames = kMaxChunk;
  const int64_t ring = static_cast<int64_t>(held_.size() / 2);
  while (!ended_ && decoded_ - given_ < delay_ + frames) {
    int want = static_cast<int>(std::min<int64_t>(kMaxChunk, ring - (decoded_ - given_)));
    if (want <= 0) break;
    int got = Decode(scratch_.data(), want);
    if (got <= 0) {
      ended_ = true;
      // The loop's repeat is what lies beyond one pass; the fade covers
      // its end, at most the delay long.
      int64_t pass = static_cast<int64_t>(info_.seconds * rate_);
      int64_t repeat = decoded_ - pass;
      fade_frames_ = std::min<int64_t>(delay_, repeat > 0 ? repeat : 0);
      fade_start_ = decoded_ - fade_frames_;
      break;
    }
    for (int i = 0; i < got; ++i) {
      size_t at = static_cast<size_t>((decoded_ + i) % ring) * 2;
      held_[at] = scratch_[2 * static_cast<size_t>(i)];
      held_[at + 1] = scratch_[2 * static_cast<size_t>(i) + 1];
    }
    decoded_ += got;
    Snapshot();
  }
  int n = static_cast<int>(std::min<int64_t>(frames, decoded_ - given_));
  for (int i = 0; i < n; ++i) {
    int64_t index = given_ + i;
    size_t at = static_cast<size_t>(index % ring) * 2;
    float g = 1.0f;
    if (fade_frames_ > 0 && index >= fade_start_)
      g = static_cast<float>(fade_start_ + fade_frames_ - index) / static_cast<float>(fade_frames_);
    out[2 * i] = held_[at] * g;
    out[2 * i + 1] = held_[at + 1] * g;
  }
  given_ += n;
  return n;
}

Position Decoder::position() const {
  // What has been given out, not what the decoder has reached.
  Position p;
  for (size_t i = snap_count_ > snaps_.size() ? snap_count_ - snaps_.size() : 0; i < snap_count_; ++i) {
    const Snap& s = snaps_[i % snaps_.size()];
    if (s.at <= given_ + kMaxChunk) p = s.position;
  }
  return p;
}

void ConvertFrames(const float* in, int frames, bool eight_bit, uint8_t* out) {
  int samples = frames * 2;
  for (int i = 0; i < samples; ++i) {
    float v = in[i];
    v = v > 1.0f ? 1.0f : v < -1.0f ? -1.0f : v;
    if (eight_bit) {
      out[i] = static_cast<uint8_t>(std::lround(v * 127.0f) + 128);
    } else {
      int16_t s = static_cast<int16_t>(std::lround(v * 32767.0f));
      out[2 * i] = static_cast<uint8_t>(s & 0xFF);
      out[2 * i + 1] = static_cast<uint8_t>((s >> 8) & 0xFF);
    }
  }
}

}  // namespace dmp
