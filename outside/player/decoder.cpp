#include "decoder.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "settings.h"

namespace dmp {
namespace {

constexpr double kFadeSeconds = 4.0;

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
  fade_ = !settings.no_loop;
  fading_ = false;
  rendered_ = 0;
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
  mono_buf_.assign(4096, 0.0f);
  return true;
}

void Decoder::set_volume(int percent) {
  if (mod_) openmpt_module_set_render_param(mod_, OPENMPT_MODULE_RENDER_MASTERGAIN_MILLIBEL, GainMillibel(percent));
}

int Decoder::Render(float* out, int frames) {
  if (!mod_ || frames <= 0) return 0;
  if (fading_ && fade_left_ <= 0) return 0;
  if (mono_ && frames > static_cast<int>(mono_buf_.size())) frames = static_cast<int>(mono_buf_.size());
  size_t got = 0;
  if (mono_) {
    got = openmpt_module_read_float_mono(mod_, rate_, static_cast<size_t>(frames), mono_buf_.data());
    for (size_t i = 0; i < got; ++i) out[2 * i] = out[2 * i + 1] = mono_buf_[i];
  } else {
    got = openmpt_module_read_interleaved_float_stereo(mod_, rate_, static_cast<size_t>(frames), out);
  }
  int n = static_cast<int>(got);
  if (n <= 0) return 0;
  int64_t start = rendered_;
  rendered_ += n;
  // The repeat has begun once more than one pass is behind us; the fade
  // then ends where the pass ends.
  if (fade_ && !fading_ && info_.seconds > 0 && start >= static_cast<int64_t>(info_.seconds * rate_)) {
    double pos = openmpt_module_get_position_seconds(mod_);
    double left = info_.seconds - pos;
    if (left <= kFadeSeconds) {
      fading_ = true;
      fade_total_ = fade_left_ = std::max<int64_t>(static_cast<int64_t>(left * rate_), 1);
    }
  }
  if (fading_) {
    for (int i = 0; i < n; ++i) {
      float g = fade_left_ > 0 ? static_cast<float>(fade_left_) / static_cast<float>(fade_total_) : 0.0f;
      out[2 * i] *= g;
      out[2 * i + 1] *= g;
      if (fade_left_ > 0) --fade_left_;
      if (fade_left_ == 0) {
        n = i + 1;
        break;
      }
    }
  }
  return n;
}

Position Decoder::position() const {
  Position p;
  if (!mod_) return p;
  p.order = openmpt_module_get_current_order(mod_);
  p.pattern = openmpt_module_get_current_pattern(mod_);
  p.row = openmpt_module_get_current_row(mod_);
  p.rows = openmpt_module_get_pattern_num_rows(mod_, p.pattern);
  p.seconds = openmpt_module_get_position_seconds(mod_);
  int ch = info_.channels < 32 ? info_.channels : 32;
  for (int i = 0; i < ch; ++i) p.vu[i] = openmpt_module_get_current_channel_vu_mono(mod_, i);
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
