// Terminal input bytes to BIOS key words (scan code << 8 | character; an
// extended key has character 0). Pure: the caller supplies bytes and the
// monotonic time they arrived.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace terminal {

enum class InputKind : uint8_t { kKey, kBreak, kSuspend };

struct Input {
  InputKind kind;
  uint16_t key;  // for kKey
  bool operator==(const Input&) const = default;
};

constexpr int kDefaultEscDelayMs = 25;

class KeyDecoder {
 public:
  // utf8: input is UTF-8; otherwise a byte with bit 7 set is Meta + byte.
  explicit KeyDecoder(bool utf8 = true, int esc_delay_ms = kDefaultEscDelayMs);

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
  size_t decode_utf8(const uint8_t* p, size_t n, bool settle);
  void key(uint16_t word) { queue_.push_back({InputKind::kKey, word}); }

  bool utf8_;
  int esc_delay_ms_;
  std::string pending_;
  int64_t pending_since_ms_ = 0;
  std::deque<Input> queue_;
};

// The ESCDELAY value in milliseconds (ncurses' convention), or the default.
int esc_delay_from_env(const char* value);

}  // namespace terminal
