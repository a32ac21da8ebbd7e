#include "decoder.h"

#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_ext.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "settings.h"

namespace dmp {

struct Decoder::Interactive {
  openmpt_module_ext_interface_interactive calls;
};

namespace {

constexpr double kFadeSeconds = 4.0;
constexpr int kMaxChunk = 4096;

std::string Owned(const char* v) {
  std::string s = v ? v : "";
  openmpt_free_string(v);
  return s;
}

int32_t GainMillibel(int percent) {
  if (percent <= 0) return INT32_MIN / 2;
  return static_cast<int32_t>(std::lround(2000.0 * std::log10(percent / 100.0)));
}

openmpt_module_ext* Create(const std::vector<uint8_t>& bytes) {
  int error = 0;
  const char* message = nullptr;
  openmpt_module_ext* ext = openmpt_module_ext_create_from_memory(
      bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore, nullptr,
      &error, &message, nullptr);
  openmpt_free_string(message);
  return ext;
}

// How long the repeat lasts: from where the module goes back to at its end
// up to the end again. Found on a copy by playing its last moments through
// and asking where it went on.
double RepeatSeconds(const std::vector<uint8_t>& bytes, int subsong, double pass) {
  openmpt_module_ext* ext = Create(bytes);
  if (!ext) return pass;
  openmpt_module* m = openmpt_module_ext_get_module(ext);
  if (subsong >= 0) openmpt_module_select_subsong(m, subsong);
  openmpt_module_set_repeat_count(m, 1);
  constexpr int kRate = 8000, kStep = 32;
  double at = openmpt_module_set_position_seconds(m, pass > 1.0 ? pass - 1.0 : 0.0);
  double back_to = -1;
  int16_t buf[kStep];
  for (int frames = 0; frames < kRate * 3; frames += kStep) {
    if (openmpt_module_read_mono(m, kRate, kStep, buf) == 0) break;
    if (at + static_cast<double>(frames + kStep) / kRate > pass + 0.002) {
      int order = openmpt_module_get_current_order(m), row = openmpt_module_get_current_row(m);
      back_to = openmpt_module_set_position_order_row(m, order, row);
      break;
    }
  }
  openmpt_module_ext_destroy(ext);
  if (back_to < 0 || back_to >= pass) return pass;
  return pass - back_to;
}

}  // namespace

Decoder::~Decoder() {
  if (ext_) openmpt_module_ext_destroy(ext_);
  delete interactive_;
}

bool Decoder::Load(const std::vector<uint8_t>& bytes, const Settings& settings, int subsong, std::string& why) {
  if (ext_) openmpt_module_ext_destroy(ext_);
  ext_ = Create(bytes);
  mod_ = ext_ ? openmpt_module_ext_get_module(ext_) : nullptr;
  if (!mod_) {
    why = "not a module";
    return false;
  }
  if (!interactive_) interactive_ = new Interactive{};
  if (openmpt_module_ext_get_interface(ext_, LIBOPENMPT_EXT_C_INTERFACE_INTERACTIVE, &interactive_->calls,
                                       sizeof interactive_->calls) == 0) {
    delete interactive_;
    interactive_ = nullptr;
  }
  static uint64_t loads = 0;
  serial_ = ++loads;
  rate_ = settings.rate;
  mono_ = settings.mono;
  info_ = ModuleInfo{};
  info_.subsongs = std::max(1, openmpt_module_get_num_subsongs(mod_));
  info_.subsong = std::clamp(subsong, 0, info_.subsongs - 1);
  if (info_.subsongs > 1) openmpt_module_select_subsong(mod_, info_.subsong);
  // Rounded, not dithered: the same bytes give the same sound every time.
  openmpt_module_ctl_set_integer(mod_, "dither", 0);
  openmpt_module_set_render_param(mod_, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, settings.quality ? 0 : 2);
  openmpt_module_set_render_param(mod_, OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT, settings.separation);
  set_volume(settings.volume);
  info_.title = Owned(openmpt_module_get_metadata(mod_, "title"));
  info_.format = Owned(openmpt_module_get_metadata(mod_, "type_long"));
  info_.type = Owned(openmpt_module_get_metadata(mod_, "type"));
  // "message" would stand the sample names in for a missing message.
  info_.message = Owned(openmpt_module_get_metadata(mod_, "message_raw"));
  for (int i = 0, n = openmpt_module_get_num_instruments(mod_); i < n; ++i)
    info_.instruments.push_back(Owned(openmpt_module_get_instrument_name(mod_, i)));
  for (int i = 0, n = openmpt_module_get_num_samples(mod_); i < n; ++i)
    info_.samples.push_back(Owned(openmpt_module_get_sample_name(mod_, i)));
  info_.channels = openmpt_module_get_num_channels(mod_);
  info_.orders = openmpt_module_get_num_orders(mod_);
  pass_seconds_ = openmpt_module_get_duration_seconds(mod_);
  if (!std::isfinite(pass_seconds_) || pass_seconds_ < 0) pass_seconds_ = 0;
  repeat_seconds_ = settings.no_loop ? pass_seconds_ : RepeatSeconds(bytes, info_.subsongs > 1 ? info_.subsong : -1, pass_seconds_);
  scratch_.assign(kMaxChunk, 0);
  decoded_ = 0;
  in_repeat_ = false;
  left_in_pass_ = static_cast<int64_t>(pass_seconds_ * rate_);
  SetLooping(!settings.no_loop);
  return true;
}

void Decoder::SetLooping(bool on) {
  looping_ = on;
  if (!mod_) return;
  openmpt_module_set_repeat_count(mod_, on && !in_repeat_ ? 1 : 0);
  PlanFade();
}

void Decoder::PlanFade() {
  int64_t repeat = static_cast<int64_t>(repeat_seconds_ * rate_);
  info_.seconds = pass_seconds_ + (looping_ ? repeat_seconds_ : 0);
  if (!looping_) {
    fade_frames_ = 0;
    fade_start_ = -1;
    return;
  }
  int64_t end = decoded_ + std::max<int64_t>(0, left_in_pass_) + (in_repeat_ ? 0 : repeat);
  fade_frames_ = std::min<int64_t>(static_cast<int64_t>(kFadeSeconds * rate_), repeat);
  fade_start_ = end - fade_frames_;
}

void Decoder::set_volume(int percent) {
  if (mod_) openmpt_module_set_render_param(mod_, OPENMPT_MODULE_RENDER_MASTERGAIN_MILLIBEL, GainMillibel(percent));
}

bool Decoder::SetMute(int channel, bool mute) {
  if (!interactive_ || channel < 0 || channel >= info_.channels) return false;
  return interactive_->calls.set_channel_mute_status(ext_, channel, mute ? 1 : 0) != 0;
}

bool Decoder::muted(int channel) const {
  if (!interactive_ || channel < 0 || channel >= info_.channels) return false;
  return interactive_->calls.get_channel_mute_status(ext_, channel) == 1;
}

void Decoder::SkipOrders(int delta) {
  if (!mod_) return;
  int order = openmpt_module_get_current_order(mod_) + delta;
  order = std::clamp(order, 0, std::max(0, info_.orders - 1));
  double at = openmpt_module_set_position_order_row(mod_, order, 0);
  left_in_pass_ = static_cast<int64_t>(std::max(0.0, pass_seconds_ - at) * rate_);
  PlanFade();
}

int Decoder::Render(int16_t* out, int frames) {
  if (!mod_ || frames <= 0) return 0;
  if (frames > kMaxChunk) frames = kMaxChunk;
  size_t got;
  if (mono_) {
    got = openmpt_module_read_mono(mod_, rate_, static_cast<size_t>(frames), scratch_.data());
    for (size_t i = got; i-- > 0;) out[2 * i] = out[2 * i + 1] = scratch_[i];
  } else {
    got = openmpt_module_read_interleaved_stereo(mod_, rate_, static_cast<size_t>(frames), out);
  }
  int n = static_cast<int>(got);
  if (n <= 0) return 0;
  left_in_pass_ -= n;
  if (left_in_pass_ <= 0 && looping_ && !in_repeat_) {
    in_repeat_ = true;  // past the pass: the repeat plays
    left_in_pass_ += static_cast<int64_t>(repeat_seconds_ * rate_);
  }
  if (fade_frames_ > 0 && decoded_ + n > fade_start_) {
    for (int i = 0; i < n; ++i) {
      int64_t index = decoded_ + i;
      if (index < fade_start_) continue;
      int64_t left = fade_start_ + fade_frames_ - index;
      if (left < 0) left = 0;
      // Gain in 1/65536 steps, so that the fade is smooth at any length.
      int64_t g = left * 65536 / fade_frames_;
      out[2 * i] = static_cast<int16_t>(out[2 * i] * g / 65536);
      out[2 * i + 1] = static_cast<int16_t>(out[2 * i + 1] * g / 65536);
    }
  }
  decoded_ += n;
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

int Decoder::PatternRows(int pattern) const {
  return mod_ ? openmpt_module_get_pattern_num_rows(mod_, pattern) : 0;
}

Cell Decoder::PatternCell(int pattern, int row, int channel) const {
  Cell c;
  if (!mod_) return c;
  auto text = [&](int command) {
    return Owned(openmpt_module_format_pattern_row_channel_command(mod_, pattern, row, channel, command));
  };
  auto has = [&](int command) {
    return openmpt_module_get_pattern_row_channel_command(mod_, pattern, row, channel, command) != 0;
  };
  c.note = has(OPENMPT_MODULE_COMMAND_NOTE) ? text(OPENMPT_MODULE_COMMAND_NOTE) : "...";
  c.instrument = has(OPENMPT_MODULE_COMMAND_INSTRUMENT) ? text(OPENMPT_MODULE_COMMAND_INSTRUMENT) : "..";
  c.volume = has(OPENMPT_MODULE_COMMAND_VOLUMEEFFECT)
                 ? text(OPENMPT_MODULE_COMMAND_VOLUMEEFFECT) + text(OPENMPT_MODULE_COMMAND_VOLUME)
                 : "...";
  c.effect = has(OPENMPT_MODULE_COMMAND_EFFECT) || has(OPENMPT_MODULE_COMMAND_PARAMETER)
                 ? text(OPENMPT_MODULE_COMMAND_EFFECT) + text(OPENMPT_MODULE_COMMAND_PARAMETER)
                 : "...";
  return c;
}

void ConvertFrames(const int16_t* in, int frames, bool eight_bit, uint8_t* out) {
  int samples = frames * 2;
  if (!eight_bit) {
    for (int i = 0; i < samples; ++i) {
      auto s = static_cast<uint16_t>(in[i]);
      out[2 * i] = static_cast<uint8_t>(s & 0xFF);
      out[2 * i + 1] = static_cast<uint8_t>(s >> 8);
    }
    return;
  }
  for (int i = 0; i < samples; ++i) out[i] = static_cast<uint8_t>((in[i] + 32768 + 128) >> 8 > 255 ? 255 : (in[i] + 32768 + 128) >> 8);
}

}  // namespace dmp
