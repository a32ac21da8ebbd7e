// SPDX-License-Identifier: GPL-2.0-or-later
// libpulse's functions, loaded on the thread that connects to the server.
// libpulse and all it links (D-Bus, systemd, libsndfile and its codecs, X11)
// come to some twenty libraries; loaded at the start they would delay
// everything else, the first sound included, by a few milliseconds.
#pragma once

#include <pulse/pulseaudio.h>

#include <string>

namespace dmp {

#define DMP_PULSE_FUNCTIONS(X)                                                                                    \
  X(context_connect) X(context_disconnect) X(context_errno) X(context_get_state) X(context_new_with_proplist)     \
  X(context_set_state_callback) X(context_unref) X(mainloop_dispatch) X(mainloop_free) X(mainloop_get_api)       \
  X(mainloop_iterate) X(mainloop_new) X(mainloop_poll) X(mainloop_prepare) X(mainloop_wakeup)                    \
  X(operation_cancel) X(operation_get_state) X(operation_unref) X(proplist_free) X(proplist_new)                 \
  X(proplist_sets) X(rtclock_now) X(stream_begin_write) X(stream_cancel_write) X(stream_connect_playback)        \
  X(stream_cork) X(stream_disconnect) X(stream_drain) X(stream_get_sample_spec) X(stream_get_state)              \
  X(stream_get_time) X(stream_get_timing_info) X(stream_new) X(stream_set_state_callback) X(stream_unref)        \
  X(stream_update_timing_info) X(stream_writable_size) X(stream_write) X(strerror) X(timeval_age) X(usec_to_bytes)

// pa_<name> as <name>.
struct PulseLibrary {
#define DMP_PULSE_MEMBER(name) decltype(&::pa_##name) name = nullptr;
  DMP_PULSE_FUNCTIONS(DMP_PULSE_MEMBER)
#undef DMP_PULSE_MEMBER
};

// The functions, loading the library the first time (from any thread); null
// with the reason when it cannot be loaded. It stays loaded to the end.
const PulseLibrary* LoadPulseLibrary(std::string& why);

}  // namespace dmp
