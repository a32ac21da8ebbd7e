// SPDX-License-Identifier: GPL-2.0-or-later
// Terminal input bytes to BIOS key words (scan code << 8 | character; an
// extended key has character 0). Pure: the caller supplies bytes and the
// monotonic time they arrived.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/host_charset.h"

namespace terminal {

enum class InputKind : uint8_t { kKey, kBreak, kSuspend };

struct Input {
  InputKind kind;
  uint16_t key;  // for kKey
  bool operator==(const Input&) const = default;
};

constexpr int kDefaultEscDelayMs = 25;
// Over a network link the bytes of one key can arrive that far apart.
constexpr int kRemoteEscDelayMs = 100;
// How long a terminal's answer (a string sequence) may take to end.
constexpr int kStringTimeoutMs = 1000;

// How bytes of 0x80 and more become text: UTF-8, or one byte per character
// of the locale's 8-bit set, given as code page 437 codes (0: none there).
using InputCharset = pc::HostCharset;

class KeyDecoder {
 public:
  explicit KeyDecoder(const InputCharset& charset = InputCharset::Utf8(),
                      int esc_delay_ms = kDefaultEscDelayMs);

  void feed(std::string_view bytes, int64_t now_ms);
  // A sequence left incomplete for the Esc delay is settled now: a lone Esc
  // becomes the Esc key, a cut-off escape sequence is dropped.
  void expire(int64_t now_ms);
  // The time at which expire() has something to settle, or -1.
  int64_t deadline_ms() const;

  bool next(Input& out);
  bool has_input() const { return !queue_.empty(); }
  // Forgets bytes and decoded keys (input drained).
  void clear();

 private:
  void decode(bool settle);
  size_t decode_one(const uint8_t* p, size_t n, bool settle);
  size_t decode_escape(const uint8_t* p, size_t n, bool settle);
  size_t decode_csi(const uint8_t* p, size_t n, bool settle);
  size_t decode_ss3(const uint8_t* p, size_t n, bool settle);
  size_t decode_string(const uint8_t* p, size_t n, bool settle);
  size_t decode_high(const uint8_t* p, size_t n, bool settle);
  void text(int code) {
    if (code >= 0x80) key(static_cast<uint16_t>(code));
  }
  void key(uint16_t word) { queue_.push_back({InputKind::kKey, word}); }

  InputCharset charset_;
  bool in_string_ = false;  // inside OSC, DCS, APC, PM or SOS, up to BEL or ST
  int esc_delay_ms_;
  std::string pending_;
  int64_t pending_since_ms_ = 0;
  std::deque<Input> queue_;
};

// The ESCDELAY value in milliseconds (ncurses' convention), or the default:
// longer when the session is remote.
int esc_delay_from_env(const char* value, bool remote = false);
// ssh leaves these in the environment of what it starts.
bool session_is_remote();

}  // namespace terminal
