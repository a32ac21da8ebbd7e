// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <cstdlib>

#include "platform/cp437.h"

namespace terminal {

namespace {

constexpr uint16_t kEscKey = 0x011B;
constexpr uint16_t kEnterKey = 0x1C0D;
constexpr uint16_t kBackspaceKey = 0x0E08;
constexpr uint16_t kTabKey = 0x0F09;
constexpr uint16_t kShiftTabKey = 0x0F00;

// US-layout BIOS scan codes of the printable ASCII characters, from 0x20.
constexpr uint8_t kAsciiScan[95] = {
    57, 2,  40, 4,  5,  6,  8,  40, 10, 11, 9,  13, 51, 12, 52, 53,  //  !"#$%&'()*+,-./
    11, 2,  3,  4,  5,  6,  7,  8,  9,  10, 39, 39, 51, 13, 52, 53,  // 0-9 :;<=>?
    3,  30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // @A-O
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27, 7,  12,  // P-Z [\]^_
    41, 30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // `a-o
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27, 41,      // p-z {|}~
};

uint8_t letter_scan(uint8_t letter) {
  return kAsciiScan[(letter | 0x20) - 0x20];
}

bool is_letter(uint8_t b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}
bool is_digit(uint8_t b) {
  return b >= '0' && b <= '9';
}

// Alt with a letter or digit; 0 when the BIOS has no such key.
uint16_t alt_key(uint8_t b) {
  if (is_letter(b)) return static_cast<uint16_t>(letter_scan(b) << 8);
  if (b == '0') return 129 << 8;
  if (is_digit(b)) return static_cast<uint16_t>((120 + b - '1') << 8);
  if (b == '-') return 130 << 8;
  if (b == '=') return 131 << 8;
  return 0;
}

// A control byte as the BIOS gives its Ctrl key; Ctrl-C and Ctrl-Z are
// handled before this.
uint16_t control_key(uint8_t b) {
  switch (b) {
    case 0x00:
      return 0x0300;  // Ctrl-2
    case 0x08:
      return kBackspaceKey;
    case 0x09:
      return kTabKey;
    case 0x0A:
      return 0x1C0A;  // Ctrl-Enter
    case 0x0D:
      return kEnterKey;
    case 0x1C:
      return 0x2B1C;
    case 0x1D:
      return 0x1B1D;
    case 0x1E:
      return 0x071E;
    case 0x1F:
      return 0x0C1F;
    default:
      return static_cast<uint16_t>(letter_scan(static_cast<uint8_t>('a' + b - 1)) << 8 | b);
  }
}

enum Named { kUp, kDown, kLeft, kRight, kHome, kEnd, kPgUp, kPgDn, kIns, kDel, kF1, kNone = -1 };

// Scan codes of the named keys: plain, with Ctrl, with Alt (0: none).
struct NamedScan {
  uint8_t plain, ctrl, alt;
};
constexpr NamedScan kNamedScan[] = {
    {72, 141, 152}, {80, 145, 160}, {75, 115, 155}, {77, 116, 157}, {71, 119, 151},
    {79, 117, 159}, {73, 132, 153}, {81, 118, 161}, {82, 146, 162}, {83, 147, 163},
};

uint16_t named_key(int named, int modifier) {
  NamedScan s;
  if (named >= kF1) {
    int f = named - kF1;  // 0..11
    if (f < 10) {
      s = {static_cast<uint8_t>(59 + f), static_cast<uint8_t>(94 + f),
           static_cast<uint8_t>(104 + f)};
    } else {
      s = f == 10 ? NamedScan{133, 137, 139} : NamedScan{134, 138, 140};
    }
  } else {
    s = kNamedScan[named];
  }
  // xterm's modifier parameter is 1 + Shift 1 + Alt 2 + Ctrl 4; Shift alone
  // adds nothing the programs know.
  uint8_t scan = 0;
  switch (modifier) {
    case 1:
    case 2:
      scan = s.plain;
      break;
    case 3:
    case 4:
      scan = s.alt;
      break;
    case 5:
    case 6:
      scan = s.ctrl;
      break;
    default:
      break;
  }
  return static_cast<uint16_t>(scan << 8);
}

int final_letter_key(uint8_t final) {
  switch (final) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    case 'H':
      return kHome;
    case 'F':
      return kEnd;
    case 'P':
      return kF1;
    case 'Q':
      return kF1 + 1;
    case 'R':
      return kF1 + 2;
    case 'S':
      return kF1 + 3;
    default:
      return kNone;
  }
}

int tilde_key(int number) {
  switch (number) {
    case 1:
    case 7:
      return kHome;
    case 2:
      return kIns;
    case 3:
      return kDel;
    case 4:
    case 8:
      return kEnd;
    case 5:
      return kPgUp;
    case 6:
      return kPgDn;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return kF1 + number - 11;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return kF1 + 5 + number - 17;
    case 23:
    case 24:
      return kF1 + 10 + number - 23;
    default:
      return kNone;
  }
}

// Parameters of a sequence: numbers separated by ';'. False for anything
// else (private markers, sub-parameters, too many numbers).
bool parse_params(const uint8_t* p, size_t n, int* values, int& count) {
  count = 0;
  if (n == 0) return true;
  int value = -1;
  for (size_t i = 0; i <= n; ++i) {
    if (i == n || p[i] == ';') {
      if (count == 2) return false;
      values[count++] = value < 0 ? 1 : value;
      value = -1;
    } else if (is_digit(p[i])) {
      value = (value < 0 ? 0 : value) * 10 + (p[i] - '0');
      if (value > 9999) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool is_param_byte(uint8_t b) {
  return b >= 0x30 && b <= 0x3F;
}
bool is_intermediate_byte(uint8_t b) {
  return b >= 0x20 && b <= 0x2F;
}
bool is_final_byte(uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}


// Introducers of the string sequences: DCS, SOS, OSC, PM, APC.
bool is_string_introducer(uint8_t b) {
  return b == 'P' || b == 'X' || b == ']' || b == '^' || b == '_';
}

}  // namespace

KeyDecoder::KeyDecoder(const InputCharset& charset, int esc_delay_ms)
    : charset_(charset), esc_delay_ms_(esc_delay_ms) {}

void KeyDecoder::feed(std::string_view bytes, int64_t now_ms) {
  if (bytes.empty()) return;
  pending_.append(bytes);
  pending_since_ms_ = now_ms;  // a slow link may split a sequence: wait from its last byte
  decode(false);
}

void KeyDecoder::expire(int64_t now_ms) {
  int64_t deadline = deadline_ms();
  if (deadline < 0 || now_ms < deadline) return;
  decode(true);
  // A string left open that long was no terminal's answer.
  in_string_ = false;
}

// A string that has begun is an answer arriving over a link that may be
// slow; it is given longer than a key's sequence to end.
int64_t KeyDecoder::deadline_ms() const {
  if (in_string_) return pending_since_ms_ + std::max(esc_delay_ms_, kStringTimeoutMs);
  return pending_.empty() ? -1 : pending_since_ms_ + esc_delay_ms_;
}

bool KeyDecoder::next(Input& out) {
  if (queue_.empty()) return false;
  out = queue_.front();
  queue_.pop_front();
  return true;
}

void KeyDecoder::clear() {
  pending_.clear();
  queue_.clear();
  in_string_ = false;
}

void KeyDecoder::decode(bool settle) {
  const auto* p = reinterpret_cast<const uint8_t*>(pending_.data());
  size_t n = pending_.size();
  size_t pos = 0;
  while (pos < n) {
    size_t used = decode_one(p + pos, n - pos, settle);
    if (used == 0) break;  // incomplete: wait for more
    pos += used;
  }
  pending_.erase(0, pos);
}

// Returns the bytes used, 0 when the bytes so far are the start of something
// longer. With settle, nothing more is coming and 0 is never returned.
size_t KeyDecoder::decode_one(const uint8_t* p, size_t n, bool settle) {
  if (in_string_) return decode_string(p, n, settle);
  uint8_t b = p[0];
  if (b == 0x1B) return decode_escape(p, n, settle);
  if (b == 0x03) {
    queue_.push_back({InputKind::kBreak, 0});
  } else if (b == 0x1A) {
    queue_.push_back({InputKind::kSuspend, 0});
  } else if (b == 0x7F) {
    key(kBackspaceKey);
  } else if (b < 0x20) {
    key(control_key(b));
  } else if (b < 0x80) {
    key(static_cast<uint16_t>(kAsciiScan[b - 0x20] << 8 | b));
  } else {
    return decode_high(p, n, settle);
  }
  return 1;
}

// The body of a string sequence, never keys: up to BEL or ST (ESC \). An Esc
// followed by anything else ends it and starts what follows.
size_t KeyDecoder::decode_string(const uint8_t* p, size_t n, bool settle) {
  size_t i = 0;
  while (i < n && p[i] != 0x07 && p[i] != 0x1B) ++i;
  if (i < n && p[i] == 0x07) {
    in_string_ = false;
    return i + 1;
  }
  if (i < n) {  // Esc
    if (i + 1 == n) {
      if (settle) {
        in_string_ = false;
        return n;
      }
      return i;  // the body so far goes; the Esc waits for its partner
    }
    in_string_ = false;
    if (p[i + 1] == '\\') return i + 2;
    // What the Esc begins is decoded now: 0 would only mean "incomplete".
    return i > 0 ? i : decode_escape(p, n, settle);
  }
  return n;
}

size_t KeyDecoder::decode_escape(const uint8_t* p, size_t n, bool settle) {
  if (n == 1) {
    if (!settle) return 0;
    key(kEscKey);
    return 1;
  }
  uint8_t b = p[1];
  if (b == '[') return decode_csi(p, n, settle);
  if (b == 'O') return decode_ss3(p, n, settle);
  if (is_string_introducer(b)) {
    // Esc P and Esc X alone are Alt with a capital letter; with anything
    // behind them in the same burst they open a string.
    if (n == 2) {
      if (!settle) return 0;
      if (uint16_t alt = alt_key(b)) key(alt);
      return 2;
    }
    in_string_ = true;
    return 2;
  }
  if (uint16_t alt = alt_key(b)) {
    key(alt);
    return 2;
  }
  // Esc followed by something that makes no Alt key: the Esc key, and the
  // next byte stands on its own.
  key(kEscKey);
  return 1;
}

size_t KeyDecoder::decode_csi(const uint8_t* p, size_t n, bool settle) {
  // Linux console F1-F5: ESC [ [ A..E.
  if (n >= 3 && p[2] == '[') {
    if (n == 3) return settle ? n : 0;
    if (p[3] >= 'A' && p[3] <= 'E') {
      key(named_key(kF1 + p[3] - 'A', 1));
      return 4;
    }
    return is_final_byte(p[3]) ? 4 : 3;
  }
  size_t i = 2;
  while (i < n && is_param_byte(p[i])) ++i;
  size_t params_end = i;
  while (i < n && is_intermediate_byte(p[i])) ++i;
  if (i == n) return settle ? n : 0;   // cut off: dropped whole once settled
  if (!is_final_byte(p[i])) return i;  // broken by a control byte: drop what came before it
  uint8_t final = p[i];
  size_t used = i + 1;
  if (final == 'M' && params_end == 2 && i == 2) {
    // X10 mouse report: three raw bytes follow.
    if (n < used + 3) return settle ? n : 0;
    return used + 3;
  }
  if (params_end != i) return used;  // intermediates: nothing we know
  int params[2];
  int count;
  if (!parse_params(p + 2, params_end - 2, params, count)) return used;
  int named = kNone;
  int modifier = 1;
  if (final == '~') {
    if (count >= 1) named = tilde_key(params[0]);
    if (count == 2) modifier = params[1];
  } else if (final == 'Z' && count == 0) {
    key(kShiftTabKey);
    return used;
  } else if ((named = final_letter_key(final)) != kNone) {
    if (count >= 1 && params[0] != 1) named = kNone;
    if (count == 2) modifier = params[1];
  }
  if (named != kNone) {
    if (uint16_t word = named_key(named, modifier)) key(word);
  }
  return used;
}

size_t KeyDecoder::decode_ss3(const uint8_t* p, size_t n, bool settle) {
  if (n == 2) {
    if (!settle) return 0;
    key(alt_key('O'));
    return 2;
  }
  if (!is_param_byte(p[2]) && !is_final_byte(p[2])) {
    key(alt_key('O'));
    return 2;
  }
  size_t i = 2;
  while (i < n && is_param_byte(p[i])) ++i;
  if (i == n) return settle ? n : 0;
  if (!is_final_byte(p[i])) return i;
  size_t used = i + 1;
  int params[2];
  int count;
  int named = final_letter_key(p[i]);
  if (named == kNone || !parse_params(p + 2, i - 2, params, count)) return used;
  // Old xterms put the modifier alone: ESC O 5 A.
  int modifier = count == 0 ? 1 : params[count - 1];
  if (count == 2 && params[0] != 1) return used;
  if (uint16_t word = named_key(named, modifier)) key(word);
  return used;
}

size_t KeyDecoder::decode_high(const uint8_t* p, size_t n, bool settle) {
  if (charset_.utf8 || charset_.utf8_first) {
    char32_t cp = 0;
    int length = pc::utf8_sequence(p, n, cp);
    if (length == 0) {
      if (!settle) return 0;
      if (charset_.utf8) return n;  // cut off: dropped
      length = -1;                  // not UTF-8 after all
    }
    if (length > 0) {
      text(pc::cp437_from_unicode(cp));
      return static_cast<size_t>(length);
    }
    if (charset_.utf8) return static_cast<size_t>(-length);  // what came before the break
  }
  text(charset_.high[p[0] - 0x80]);
  return 1;
}

int esc_delay_from_env(const char* value, bool remote) {
  int fallback = remote ? kRemoteEscDelayMs : kDefaultEscDelayMs;
  if (!value || !*value) return fallback;
  char* end = nullptr;
  long ms = std::strtol(value, &end, 10);
  if (*end != '\0' || ms < 0 || ms > 10000) return fallback;
  return static_cast<int>(ms);
}

bool session_is_remote() {
  for (const char* name : {"SSH_CONNECTION", "SSH_CLIENT", "SSH_TTY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

}  // namespace terminal
