// SPDX-License-Identifier: GPL-2.0-or-later
#include "decoder.h"

#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_ext.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <thread>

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
// and asking where it went on. Where that lies outside the subsong's own
// orders (a ProTracker subsong ending at the end of the list goes back to
// the first subsong's order 0), the repeat is the subsong again from its start.
double RepeatSeconds(const std::vector<uint8_t>& bytes, int subsong, double pass, int first_order,
                     int last_order, bool& from_start) {
  from_start = false;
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
      if (order < first_order || order > last_order) {
        from_start = true;
        back_to = 0;
      } else {
        back_to = openmpt_module_set_position_order_row(m, order, row);
      }
      break;
    }
  }
  openmpt_module_ext_destroy(ext);
  if (back_to < 0 || back_to >= pass) return pass;
  return pass - back_to;
}

// A new thread waits on its CPU for this one's time slice, most of a
// millisecond, and a CPU woken from idle for it takes as long again. This
// thread steps to another CPU instead, so that the new one runs at once
// where this one ran. The CPUs it may use stay as they were.
void StepAside() {
  cpu_set_t allowed;
  int here = sched_getcpu();
  if (here < 0 || sched_getaffinity(0, sizeof allowed, &allowed) != 0 || !CPU_ISSET(here, &allowed) ||
      CPU_COUNT(&allowed) < 2)
    return;
  cpu_set_t elsewhere = allowed;
  CPU_CLR(here, &elsewhere);
  if (sched_setaffinity(0, sizeof elsewhere, &elsewhere) == 0) sched_setaffinity(0, sizeof allowed, &allowed);
}

}  // namespace

void Decoder::PrimeLibrary() {
  // Even bytes no format reads make it build them. The process ends with
  // _exit, which does not wait for the thread or run libopenmpt's ends.
  std::thread([] {
    sigset_t all;  // signals are the main thread's: its waits end on them
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    static const uint8_t kNothing[1] = {0};
    openmpt_module* m = openmpt_module_create_from_memory2(kNothing, sizeof kNothing, openmpt_log_func_silent,
                                                           nullptr, openmpt_error_func_ignore, nullptr, nullptr,
                                                           nullptr, nullptr);
    if (m) openmpt_module_destroy(m);
  }).detach();
  StepAside();
}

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
  // A subsong's orders run from its start to the next subsong's start (or
  // the end of the list): libopenmpt tells where each begins.
  std::vector<int> starts;
  for (int i = 0; i < info_.subsongs && info_.subsongs > 1; ++i) {
    openmpt_module_select_subsong(mod_, i);
    starts.push_back(openmpt_module_get_current_order(mod_));
  }
  if (info_.subsongs > 1) openmpt_module_select_subsong(mod_, info_.subsong);
  info_.orders = openmpt_module_get_num_orders(mod_);  // of the subsong's sequence
  start_order_ = openmpt_module_get_current_order(mod_);
  start_row_ = openmpt_module_get_current_row(mod_);
  info_.first_order = start_order_;
  info_.last_order = std::max(start_order_, info_.orders - 1);
  for (int start : starts)
    if (start > start_order_) info_.last_order = std::min(info_.last_order, start - 1);
  // Rounded, not dithered: the same bytes give the same sound every time.
  openmpt_module_ctl_set_integer(mod_, "dither", 0);
  // A jump into a row plays the notes started before it, as they sound there.
  openmpt_module_ctl_set_boolean(mod_, "seek.sync_samples", 1);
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
  pass_seconds_ = openmpt_module_get_duration_seconds(mod_);
  if (!std::isfinite(pass_seconds_) || pass_seconds_ < 0) pass_seconds_ = 0;
  repeat_from_start_ = false;
  repeat_seconds_ = settings.no_loop ? pass_seconds_
                                     : RepeatSeconds(bytes, info_.subsongs > 1 ? info_.subsong : -1, pass_seconds_,
                                                     info_.first_order, info_.last_order, repeat_from_start_);
  scratch_.assign(kMaxChunk, 0);
  muted_.assign(static_cast<size_t>(std::max(0, info_.channels)), false);
  solo_ = -1;
  tempo_ = 100;
  pitch_ = 0;
  decoded_ = 0;
  in_repeat_ = false;
  left_in_pass_ = pass_seconds_ * rate_;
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
  double repeat = repeat_seconds_ * rate_;
  info_.seconds = pass_seconds_ + (looping_ ? repeat_seconds_ : 0);
  if (!looping_) {
    fade_frames_ = 0;
    fade_start_ = -1;
    return;
  }
  double end = decoded_ + std::max(0.0, left_in_pass_) + (in_repeat_ ? 0 : repeat);
  fade_frames_ = std::min(kFadeSeconds * rate_, repeat);
  fade_start_ = end - fade_frames_;
}

void Decoder::set_volume(int percent) {
  if (mod_) openmpt_module_set_render_param(mod_, OPENMPT_MODULE_RENDER_MASTERGAIN_MILLIBEL, GainMillibel(percent));
}

void Decoder::ApplyMutes() {
  if (!interactive_) return;
  for (int ch = 0; ch < info_.channels; ++ch) {
    bool off = solo_ >= 0 ? ch != solo_ : muted_[static_cast<size_t>(ch)];
    interactive_->calls.set_channel_mute_status(ext_, ch, off ? 1 : 0);
  }
}

bool Decoder::SetMute(int channel, bool mute) {
  if (!interactive_ || channel < 0 || channel >= info_.channels) return false;
  if (solo_ >= 0) {
    for (int ch = 0; ch < info_.channels; ++ch) muted_[static_cast<size_t>(ch)] = ch != solo_;
    solo_ = -1;
  }
  muted_[static_cast<size_t>(channel)] = mute;
  ApplyMutes();
  return true;
}

bool Decoder::muted(int channel) const {
  if (!interactive_ || channel < 0 || channel >= info_.channels) return false;
  return interactive_->calls.get_channel_mute_status(ext_, channel) == 1;
}

void Decoder::Solo(int channel) {
  if (!interactive_ || channel >= info_.channels) return;
  solo_ = channel < 0 ? -1 : channel;
  ApplyMutes();
}

void Decoder::UnmuteAll() {
  muted_.assign(muted_.size(), false);
  solo_ = -1;
  ApplyMutes();
}

void Decoder::SetTempo(int percent) {
  if (!interactive_) return;
  // libopenmpt counts its seconds at the tempo in force; going back to
  // where it is at the new one keeps every later mark on one clock.
  Mark here = mark();
  tempo_ = std::clamp(percent, 25, 400);
  interactive_->calls.set_tempo_factor(ext_, TempoFactor());
  Rewind(here);
}

void Decoder::SetPitch(int semitones) {
  if (!interactive_) return;
  pitch_ = std::clamp(semitones, -24, 24);
  interactive_->calls.set_pitch_factor(ext_, std::pow(2.0, pitch_ / 12.0));
}

void Decoder::SyncTo(double row_start) {
  // Only a jump by seconds brings back the notes that sound at the row;
  // libopenmpt goes to the row that starts at or after the time.
  openmpt_module_set_position_seconds(mod_, std::max(0.0, row_start - 1e-6));
}

void Decoder::Jumped(double at) {
  // libopenmpt counts seconds at the tempo of now; the pass is counted at
  // the module's own.
  left_in_pass_ = std::max(0.0, pass_seconds_ - at * TempoFactor()) * rate_;
  PlanFade();
}

void Decoder::SkipOrders(int delta) {
  if (!mod_) return;
  int order = openmpt_module_get_current_order(mod_) + delta;
  order = std::clamp(order, info_.first_order, info_.last_order);
  double at = openmpt_module_set_position_order_row(mod_, order, 0);
  SyncTo(at);
  Jumped(at);
}

void Decoder::SeekSeconds(double delta) {
  if (!mod_) return;
  double at = openmpt_module_get_position_seconds(mod_) + delta;
  double end = pass_seconds_ / TempoFactor();
  Jumped(openmpt_module_set_position_seconds(mod_, std::clamp(at, 0.0, std::max(0.0, end - 0.01))));
}

void Decoder::SeekRows(int delta) {
  if (!mod_) return;
  int order = openmpt_module_get_current_order(mod_), row = openmpt_module_get_current_row(mod_) + delta;
  while (row < 0 && order > info_.first_order) {
    --order;
    row += std::max(1, openmpt_module_get_pattern_num_rows(mod_, openmpt_module_get_order_pattern(mod_, order)));
  }
  while (order <= info_.last_order) {
    int rows = std::max(1, openmpt_module_get_pattern_num_rows(mod_, openmpt_module_get_order_pattern(mod_, order)));
    if (row < rows) break;
    if (order == info_.last_order) {
      row = rows - 1;
      break;
    }
    row -= rows;
    ++order;
  }
  double at = openmpt_module_set_position_order_row(mod_, order, std::max(0, row));
  SyncTo(at);
  Jumped(at);
}

void Decoder::Restart() {
  if (!mod_) return;
  openmpt_module_set_position_order_row(mod_, start_order_, start_row_);
  decoded_ = 0;
  in_repeat_ = false;
  left_in_pass_ = pass_seconds_ * rate_;
  SetLooping(looping_);
}

Decoder::Mark Decoder::mark() const {
  Mark m;
  if (!mod_) return m;
  m.order = openmpt_module_get_current_order(mod_);
  m.row = openmpt_module_get_current_row(mod_);
  m.seconds = openmpt_module_get_position_seconds(mod_);
  m.tempo_factor = TempoFactor();
  m.decoded = decoded_;
  m.left_in_pass = left_in_pass_;
  m.in_repeat = in_repeat_;
  return m;
}

void Decoder::Rewind(const Mark& m) {
  if (!mod_) return;
  // Back to the start of the mark's row, then on through the part of it
  // that was already rendered; libopenmpt seeks to rows only. The row's
  // start is found at the tempo the mark was made at.
  double now = TempoFactor();
  if (interactive_ && m.tempo_factor != now) interactive_->calls.set_tempo_factor(ext_, m.tempo_factor);
  double row_start = openmpt_module_set_position_order_row(mod_, m.order, m.row);
  double into = std::max(0.0, m.seconds - row_start) * m.tempo_factor;  // at the module's own tempo
  if (interactive_ && m.tempo_factor != now) {
    interactive_->calls.set_tempo_factor(ext_, now);
    row_start = openmpt_module_set_position_order_row(mod_, m.order, m.row);
  }
  SyncTo(row_start);
  auto skip = static_cast<int64_t>(std::lround(into / now * rate_));
  while (skip > 0) {
    auto step = static_cast<size_t>(std::min<int64_t>(skip, kMaxChunk));
    if (openmpt_module_read_mono(mod_, rate_, step, scratch_.data()) == 0) break;
    skip -= static_cast<int64_t>(step);
  }
  decoded_ = m.decoded;
  left_in_pass_ = m.left_in_pass;
  in_repeat_ = m.in_repeat;
  openmpt_module_set_repeat_count(mod_, looping_ && !in_repeat_ ? 1 : 0);
  PlanFade();
}

int Decoder::Render(int16_t* out, int frames) {
  if (!mod_ || frames <= 0) return 0;
  if (frames > kMaxChunk) frames = kMaxChunk;
  double speed = TempoFactor();
  // Looping, the module ends where its fade does; and the pass ends on a
  // frame of its own, so that the repeat can start where it must.
  if (looping_) {
    double end = fade_start_ + fade_frames_;
    if (decoded_ >= end) return 0;
    frames = static_cast<int>(std::min<double>(frames, std::ceil((end - decoded_) / speed)));
    if (!in_repeat_ && left_in_pass_ > 0)
      frames = static_cast<int>(std::min<double>(frames, std::ceil(left_in_pass_ / speed)));
  }
  size_t got;
  if (mono_) {
    got = openmpt_module_read_mono(mod_, rate_, static_cast<size_t>(frames), scratch_.data());
    for (size_t i = got; i-- > 0;) out[2 * i] = out[2 * i + 1] = scratch_[i];
  } else {
    got = openmpt_module_read_interleaved_stereo(mod_, rate_, static_cast<size_t>(frames), out);
  }
  int n = static_cast<int>(got);
  if (n <= 0) return 0;
  left_in_pass_ -= n * speed;
  if (left_in_pass_ <= 0 && looping_ && !in_repeat_) {
    in_repeat_ = true;  // past the pass: the repeat plays
    left_in_pass_ += repeat_seconds_ * rate_;
    if (repeat_from_start_) openmpt_module_set_position_order_row(mod_, start_order_, start_row_);
  }
  if (fade_frames_ > 0 && decoded_ + n * speed > fade_start_) {
    for (int i = 0; i < n; ++i) {
      double index = decoded_ + i * speed;
      if (index < fade_start_) continue;
      double left = std::max(0.0, fade_start_ + fade_frames_ - index);
      // Gain in 1/65536 steps, so that the fade is smooth at any length.
      auto g = static_cast<int64_t>(left * 65536 / fade_frames_);
      out[2 * i] = static_cast<int16_t>(out[2 * i] * g / 65536);
      out[2 * i + 1] = static_cast<int16_t>(out[2 * i + 1] * g / 65536);
    }
  }
  decoded_ += n * speed;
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
