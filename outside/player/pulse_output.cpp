// SPDX-License-Identifier: GPL-2.0-or-later
#include "pulse_output.h"

#include "pulse_library.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace dmp {
namespace {

// The server's own queue, and how much it asks for at a time; it plays
// (queue - 2 x request) / 2 = 15 ms ahead of the listener. The player need
// not wake for each request: it finds them when it wakes, at least every
// kRefillMs, with 50 ms still queued. What a key changes is written again
// over what the server holds.
constexpr pa_usec_t kQueueUsec = 270 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kRequestUsec = 120 * PA_USEC_PER_MSEC;
// The silence the stream plays until the module's sound follows: kept this
// far ahead of the listener, written again by the first sound.
constexpr pa_usec_t kSilenceAheadUsec = 40 * PA_USEC_PER_MSEC;
constexpr int kSilenceWakeMs = 10;
// How far behind the first sound its write gives the silence again: the
// sink's latency, at most kLeadBackUsec, and a margin for the sink's mixing
// on while the write is on its way.
constexpr pa_usec_t kLeadBackUsec = 100 * PA_USEC_PER_MSEC;
constexpr pa_usec_t kLeadMarginUsec = 2 * PA_USEC_PER_MSEC;
constexpr int kConnectTimeoutMs = 3000;
constexpr int kReplyTimeoutMs = 500;

}  // namespace

void PulseOutput::OnContextState(pa_context* c, void* self) {
  auto* out = static_cast<PulseOutput*>(self);
  pa_context_state_t s = out->pa_->context_get_state(c);
  if (s == PA_CONTEXT_FAILED || s == PA_CONTEXT_TERMINATED) out->lost_ = true;
}

void PulseOutput::OnStreamState(pa_stream* s, void* self) {
  auto* out = static_cast<PulseOutput*>(self);
  pa_stream_state_t st = out->pa_->stream_get_state(s);
  if (st == PA_STREAM_FAILED || st == PA_STREAM_TERMINATED) out->lost_ = true;
}

void PulseOutput::Connect(int rate, bool eight_bit) {
  Close();
  rate_ = rate;
  frame_ = eight_bit ? 2 : 4;
  stop_ = false;
  settled_ = false;
  opened_ = false;
  why_.clear();
  lost_ = false;
  origin_ = next_ = high_ = 0;
  rewrite_ = -1;
  draining_ = drained_ = false;
  opener_ = std::thread([this] {
    Opening();
    settled_.store(true, std::memory_order_release);
    settled_.notify_all();
    if (opened_) PlaySilence();
  });
}

void PulseOutput::Join() {
  if (!opener_.joinable()) return;
  stop_ = true;
  // The thread makes the loop: a loop not yet there sees stop_ before it
  // first waits.
  if (pa_mainloop* loop = wake_loop_.load()) pa_->mainloop_wakeup(loop);
  opener_.join();
}

void PulseOutput::Iterate() {
  if (!loop_) return;
  // A few rounds: a reply can ask for a write, a write for a send.
  for (int i = 0; i < 8 && pa_->mainloop_iterate(loop_, 0, nullptr) > 0; ++i) {
  }
}

bool PulseOutput::WaitFor(const std::function<bool()>& done, int timeout_ms) {
  pa_usec_t until = pa_->rtclock_now() + static_cast<pa_usec_t>(timeout_ms) * PA_USEC_PER_MSEC;
  for (;;) {
    if (done()) return true;
    pa_usec_t now = pa_->rtclock_now();
    if (now >= until || lost_ || stop_) return false;
    if (pa_->mainloop_prepare(loop_, static_cast<int>(until - now)) < 0 || pa_->mainloop_poll(loop_) < 0 ||
        pa_->mainloop_dispatch(loop_) < 0)
      return false;
  }
}

void PulseOutput::Opening() {
  // Signals are the main thread's: its waits end on them.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  pa_ = LoadPulseLibrary(why_);
  if (!pa_) return;
  loop_ = pa_->mainloop_new();
  if (!loop_) {
    why_ = "libpulse could not start";
    return;
  }
  wake_loop_.store(loop_);
  pa_proplist* props = pa_->proplist_new();
  pa_->proplist_sets(props, PA_PROP_APPLICATION_NAME, "DMP");
  pa_->proplist_sets(props, PA_PROP_MEDIA_ROLE, "music");
  context_ = pa_->context_new_with_proplist(pa_->mainloop_get_api(loop_), "DMP", props);
  pa_->proplist_free(props);
  if (!context_) {
    why_ = "libpulse could not start";
    return;
  }
  pa_->context_set_state_callback(context_, &PulseOutput::OnContextState, this);
  // Starting a server of its own would leave one running behind the player.
  if (pa_->context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    why_ = pa_->strerror(pa_->context_errno(context_));
    return;
  }
  if (!WaitFor([this] { return pa_->context_get_state(context_) == PA_CONTEXT_READY; }, kConnectTimeoutMs)) {
    int err = pa_->context_errno(context_);
    why_ = err ? pa_->strerror(err) : "the sound server did not answer";
    return;
  }
  pa_sample_spec sample{};
  sample.format = frame_ == 2 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
  sample.rate = static_cast<uint32_t>(rate_);
  sample.channels = 2;
  stream_ = pa_->stream_new(context_, "Music", &sample, nullptr);
  if (!stream_) {
    why_ = pa_->strerror(pa_->context_errno(context_));
    return;
  }
  pa_->stream_set_state_callback(stream_, &PulseOutput::OnStreamState, this);
  pa_buffer_attr attr;
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = static_cast<uint32_t>(pa_->usec_to_bytes(kQueueUsec, &sample));
  attr.prebuf = static_cast<uint32_t>(512 * frame_);
  attr.minreq = static_cast<uint32_t>(pa_->usec_to_bytes(kRequestUsec, &sample));
  attr.fragsize = static_cast<uint32_t>(-1);
  auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                              PA_STREAM_AUTO_TIMING_UPDATE);
  if (pa_->stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) {
    why_ = pa_->strerror(pa_->context_errno(context_));
    return;
  }
  if (!WaitFor([this] { return pa_->stream_get_state(stream_) == PA_STREAM_READY; }, kConnectTimeoutMs)) {
    int err = pa_->context_errno(context_);
    why_ = err ? pa_->strerror(err) : "the sound server did not open a stream";
    return;
  }
  opened_ = true;
}

// A new stream loses its first milliseconds on some servers (the server
// starts it over what it has already mixed); the stream's silence takes
// that loss, and the first sound goes in just ahead of what is mixed next.
void PulseOutput::PlaySilence() {
  pa_sample_spec sample{};
  sample.format = frame_ == 2 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
  sample.rate = static_cast<uint32_t>(rate_);
  sample.channels = 2;
  std::vector<uint8_t> quiet(pa_->usec_to_bytes(kSilenceAheadUsec, &sample), Silence());
  pa_usec_t began = pa_->rtclock_now();
  while (!stop_ && !lost_) {
    auto due = static_cast<int64_t>(pa_->usec_to_bytes(pa_->rtclock_now() - began + kSilenceAheadUsec, &sample));
    if (due > next_) {
      size_t n = std::min(quiet.size(), static_cast<size_t>(due - next_));
      if (!Send(quiet.data(), n - n % frame_)) return;
    }
    WaitFor([] { return false; }, kSilenceWakeMs);
  }
}

bool PulseOutput::Open(Take take, size_t margin, std::string& why) {
  if (!opener_.joinable() && !loop_) {
    why = "not connected";
    return false;
  }
  settled_.wait(false, std::memory_order_acquire);
  Join();
  stop_ = false;
  if (!opened_) {
    why = why_;
    return false;
  }
  take_ = std::move(take);
  // The first bytes taken replace the silence from just ahead of what the
  // server has mixed; with no answer, they follow it.
  origin_ = next_ > 0 ? ReplaceableAt(margin) : 0;
  lead_ = 0;
  if (origin_ < next_) {
    rewrite_ = origin_;
    // Written only ahead of what is mixed, the first sound would wait for
    // the server's next round of mixing, up to the sink's whole latency.
    // The same write gives again the silence from about where the sink is
    // playing: bytes behind what it has mixed make it mix again from there
    // at once, and a sink that cannot loses only silence.
    const pa_timing_info* t = pa_->stream_get_timing_info(stream_);
    if (t && !t->read_index_corrupt && t->playing) {
      pa_usec_t behind = std::min<pa_usec_t>(t->sink_usec, kLeadBackUsec) + kLeadMarginUsec;
      int64_t back = static_cast<int64_t>(pa_->usec_to_bytes(behind, pa_->stream_get_sample_spec(stream_)));
      int64_t from = std::max<int64_t>(0, origin_ - back);
      from -= from % static_cast<int64_t>(frame_);
      lead_ = static_cast<size_t>(origin_ - from);
      rewrite_ = from;
    }
  }
  return true;
}

bool PulseOutput::Send(const void* data, size_t n) {
  // After a rewrite the first bytes go back to where it begins.
  int64_t offset = rewrite_ >= 0 ? rewrite_ : 0;
  pa_seek_mode_t mode = rewrite_ >= 0 ? PA_SEEK_ABSOLUTE : PA_SEEK_RELATIVE;
  if (pa_->stream_write(stream_, data, n, nullptr, offset, mode) < 0) return false;
  next_ = NextWrite() + static_cast<int64_t>(n);
  rewrite_ = -1;
  high_ = std::max(high_, next_);
  return true;
}

bool PulseOutput::Feed(size_t want) {
  if (!stream_ || !take_ || lost_) return false;
  bool sent = false;
  while (want >= frame_) {
    void* data = nullptr;
    size_t room = want;
    if (pa_->stream_begin_write(stream_, &data, &room) < 0 || !data) return sent;
    room -= room % frame_;
    // The silence given again goes in the same write as the first sound, so
    // that the server mixes again with the sound already there.
    size_t lead = std::min(lead_, room);
    std::memset(data, Silence(), lead);
    size_t n = take_(static_cast<uint8_t*>(data) + lead, room - lead);
    n -= n % frame_;
    if (n == 0) {
      pa_->stream_cancel_write(stream_);
      return sent;
    }
    if (!Send(data, lead + n)) return sent;
    lead_ = 0;
    sent = true;
    want -= std::min(want, lead + n);
    if (lead + n < room) return sent;  // the source has no more now
  }
  return sent;
}

void PulseOutput::Kick() {
  if (!stream_) return;
  Iterate();
  size_t want = pa_->stream_writable_size(stream_);
  if (want == static_cast<size_t>(-1)) want = 0;
  // What is written again replaces bytes the server counts as there: it
  // would not ask for them.
  want += static_cast<size_t>(next_ - NextWrite());
  if (Feed(want)) Iterate();  // what was written goes out now
}

uint64_t PulseOutput::Heard() {
  if (!stream_) return 0;
  pa_usec_t usec = 0;
  if (pa_->stream_get_time(stream_, &usec) != 0) return 0;
  auto at = static_cast<int64_t>(pa_->usec_to_bytes(usec, pa_->stream_get_sample_spec(stream_))) - origin_;
  if (at < 0) return 0;
  return static_cast<uint64_t>(at - at % static_cast<int64_t>(frame_));
}

uint64_t PulseOutput::Replaceable(size_t margin) {
  if (!stream_) return 0;
  return static_cast<uint64_t>(std::max<int64_t>(0, ReplaceableAt(margin) - origin_));
}

int64_t PulseOutput::ReplaceableAt(size_t margin) {
  Iterate();
  bool answered = false;
  pa_operation* op = pa_->stream_update_timing_info(
      stream_, [](pa_stream*, int, void* a) { *static_cast<bool*>(a) = true; }, &answered);
  if (op) {
    WaitFor([&] { return answered || pa_->operation_get_state(op) != PA_OPERATION_RUNNING; }, kReplyTimeoutMs);
    if (pa_->operation_get_state(op) == PA_OPERATION_RUNNING) pa_->operation_cancel(op);
    pa_->operation_unref(op);
  }
  int64_t pending = NextWrite();
  const pa_timing_info* t = pa_->stream_get_timing_info(stream_);
  int64_t at = pending;
  if (answered && t && !t->read_index_corrupt) {
    // The server's read index as it was when it answered, moved on by the
    // time this thread took to take the answer (long on a busy machine):
    // bytes written where it has already read would never be heard.
    int64_t read = std::max<int64_t>(0, t->read_index);
    if (t->playing) {
      pa_usec_t age = std::min<pa_usec_t>(pa_->timeval_age(&t->timestamp), kQueueUsec);
      read += static_cast<int64_t>(pa_->usec_to_bytes(age, pa_->stream_get_sample_spec(stream_)));
    }
    at = std::min(pending, read + static_cast<int64_t>(margin));
  }
  return at - at % static_cast<int64_t>(frame_);
}

void PulseOutput::RewriteFrom(uint64_t at) {
  auto a = static_cast<int64_t>(at) + origin_;
  if (a >= next_ && rewrite_ < 0) return;
  rewrite_ = rewrite_ < 0 ? a : std::min(rewrite_, a);
}

void PulseOutput::Pause(bool on) {
  if (!stream_) return;
  pa_operation* op = pa_->stream_cork(stream_, on ? 1 : 0, nullptr, nullptr);
  if (op) pa_->operation_unref(op);
  Iterate();
}

bool PulseOutput::Drained() {
  if (!stream_ || lost_) return true;
  Iterate();
  if (!draining_) {
    draining_ = true;
    // Bytes once written beyond the end would be heard: silence over them.
    if (high_ > NextWrite()) {
      std::vector<uint8_t> quiet(static_cast<size_t>(high_ - NextWrite()), Silence());
      Send(quiet.data(), quiet.size());
    }
    pa_operation* op = pa_->stream_drain(
        stream_, [](pa_stream*, int, void* done) { *static_cast<bool*>(done) = true; }, &drained_);
    if (op) pa_->operation_unref(op);
    else drained_ = true;
    Iterate();
  }
  return drained_;
}

void PulseOutput::Close() {
  Join();
  if (!loop_) return;
  if (stream_) {
    pa_->stream_set_state_callback(stream_, nullptr, nullptr);
    pa_->stream_disconnect(stream_);
    pa_->stream_unref(stream_);
    stream_ = nullptr;
  }
  if (context_) {
    pa_->context_set_state_callback(context_, nullptr, nullptr);
    pa_->context_disconnect(context_);
    pa_->context_unref(context_);
    context_ = nullptr;
  }
  pa_->mainloop_free(loop_);
  loop_ = nullptr;
  wake_loop_.store(nullptr);
  take_ = nullptr;
}

void PulseOutput::Abandon() {
  Join();
  // Nothing runs the loop any more: what it holds goes with the process.
  stream_ = nullptr;
  context_ = nullptr;
  loop_ = nullptr;
  wake_loop_.store(nullptr);
  take_ = nullptr;
}

}  // namespace dmp
