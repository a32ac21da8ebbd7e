// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/dos/names.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace dosfs {
namespace {

// DOS's upper-case table for code page 437 from 0x80 on: a small letter
// whose capital the code page has gets it, the others lose their accent.
constexpr unsigned char kUpper437[0x26] = {
    0x80, 0x9A, 0x90, 'A',  0x8E, 'A',  0x8F, 0x80, 'E', 'E', 'E',  'I',  'I',
    'I',  0x8E, 0x8F, 0x90, 0x92, 0x92, 'O',  0x99, 'O', 'U', 'U',  'Y',  0x99,
    0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 'A',  'I',  'O', 'U', 0xA5, 0xA5,
};

// The codes of 0x80 and more that upper case leaves alone are DOS-legal;
// the last, a blank, is not given out.
bool legal_char(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 0x80) return u != 0xFF && (u >= 0x80 + sizeof kUpper437 || kUpper437[u - 0x80] == u);
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0';
}

// A host name as code page 437 spells it, one code per character; what the
// code page cannot show becomes '?', which no DOS name holds. Only names
// with bytes beyond ASCII need it.
bool plain_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::string spelled_437(std::string_view s, const pc::HostCharset& charset) {
  std::string out;
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  size_t n = s.size();
  while (n > 0) {
    int code;
    size_t used = pc::next_host_char(charset, p, n, code);
    out += code < 0 ? '?' : static_cast<char>(code);
    p += used;
    n -= used;
  }
  return out;
}

const pc::HostCharset& or_host(const pc::HostCharset* charset) {
  return charset != nullptr ? *charset : pc::host_charset();
}

bool legal_part(std::string_view s, size_t max) {
  if (s.empty() || s.size() > max) return false;
  for (char c : s)
    if (!legal_char(c)) return false;
  return true;
}

// One name's contribution to an alias, spelled in code page 437: the base
// and the extension with invalid characters replaced.
std::string alias_part(std::string_view s, size_t max) {
  std::string out;
  for (char ch : s) {
    if (out.size() >= max) break;
    if (ch == ' ' || ch == '.') continue;
    char c = upper_dos(ch);
    out += legal_char(c) ? c : '_';
  }
  return out;
}

}  // namespace

char upper_ascii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper_ascii(c);
  return out;
}

char upper_dos(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 0x80 && u < 0x80 + sizeof kUpper437) return static_cast<char>(kUpper437[u - 0x80]);
  return upper_ascii(c);
}

std::string upper_dos(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper_dos(c);
  return out;
}

bool is_legal_83(std::string_view name) {
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return legal_part(name, 8);
  return legal_part(name.substr(0, dot), 8) && legal_part(name.substr(dot + 1), 3);
}

Fcb to_fcb(std::string_view name) {
  Fcb f;
  std::memset(f.b, ' ', sizeof f.b);
  if (name == "." || name == "..") {
    std::memcpy(f.b, name.data(), name.size());
    return f;
  }
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::memcpy(f.b, base.data(), std::min<size_t>(base.size(), 8));
  if (dot != std::string_view::npos) {
    std::string_view ext = name.substr(dot + 1);
    std::memcpy(f.b + 8, ext.data(), std::min<size_t>(ext.size(), 3));
  }
  return f;
}

Fcb mask_to_fcb(std::string_view mask) {
  if (mask == "." || mask == "..") return to_fcb(mask);
  Fcb f;
  std::memset(f.b, ' ', sizeof f.b);
  auto fill = [&](std::string_view part, int at, int width) {
    for (int i = 0; i < width && i < static_cast<int>(part.size()); ++i) {
      if (part[i] == '*') {
        for (int j = i; j < width; ++j) f.b[at + j] = '?';
        return;
      }
      f.b[at + i] = upper_dos(part[i]);
    }
  };
  size_t dot = mask.find('.');
  fill(mask.substr(0, dot), 0, 8);
  if (dot != std::string_view::npos) fill(mask.substr(dot + 1), 8, 3);
  return f;
}

bool fcb_match(const Fcb& mask, const Fcb& name) {
  for (int i = 0; i < 11; ++i)
    if (mask.b[i] != '?' && mask.b[i] != name.b[i]) return false;
  return true;
}

namespace {

// Whether the host name, upper-cased, is a legal 8.3 name: tested without
// making the upper-cased copy, as most names of a large directory are not.
bool legal_when_upper(std::string_view name) {
  size_t dot = name.find('.');
  auto part = [](std::string_view p, size_t max) {
    if (p.empty() || p.size() > max) return false;
    for (char c : p)
      if (!legal_char(upper_dos(c))) return false;
    return true;
  };
  if (dot == std::string_view::npos) return part(name, 8);
  return part(name.substr(0, dot), 8) && part(name.substr(dot + 1), 3);
}

// Which entry holds each DOS name given so far, in an open-addressed table
// of entry indexes: a large directory makes about one probe per name.
class Holders {
 public:
  static constexpr uint32_t kFree = UINT32_MAX;
  Holders(size_t n, const std::vector<Fcb>& fcbs) : fcbs_(fcbs) {
    size_t cap = 16;
    while (cap < n * 2) cap <<= 1;
    slots_.assign(cap, kFree);
    mask_ = cap - 1;
  }
  // The slot for `f`: free, or holding the entry whose name is `f`.
  uint32_t& slot(const Fcb& f) {
    for (size_t i = hash(f) & mask_;; i = (i + 1) & mask_) {
      uint32_t h = slots_[i];
      if (h == kFree || std::memcmp(fcbs_[h].b, f.b, 11) == 0) return slots_[i];
    }
  }

 private:
  static size_t hash(const Fcb& f) {
    uint64_t a, b = 0;
    std::memcpy(&a, f.b, 8);
    std::memcpy(&b, f.b + 8, 3);
    uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull) * 0xBF58476D1CE4E5B9ull;
    return static_cast<size_t>(h ^ (h >> 31));
  }
  const std::vector<Fcb>& fcbs_;
  std::vector<uint32_t> slots_;
  size_t mask_ = 0;
};

}  // namespace

std::vector<std::string> assign_dos_names(const std::vector<std::string>& host_names,
                                          const std::vector<EntryAge>& ages,
                                          const pc::HostCharset* charset) {
  std::vector<std::string_view> views(host_names.begin(), host_names.end());
  std::vector<Fcb> fcbs;
  std::vector<bool> named;
  AgeOf age = nullptr;
  if (ages.size() == host_names.size() && !ages.empty())
    age = [](void* c, uint32_t i) { return (*static_cast<const std::vector<EntryAge>*>(c))[i]; };
  assign_dos_fcbs(views, fcbs, named, age, const_cast<void*>(static_cast<const void*>(&ages)),
                  charset);
  std::vector<std::string> out(host_names.size());
  for (size_t i = 0; i < out.size(); ++i)
    if (named[i]) out[i] = fcb_name(fcbs[i]);
  return out;
}

std::string fcb_name(const Fcb& f) {
  if (f.b[0] == '.') return f.b[1] == '.' ? ".." : ".";
  int n = 8;
  while (n > 0 && f.b[n - 1] == ' ') --n;
  int e = 3;
  while (e > 0 && f.b[8 + e - 1] == ' ') --e;
  std::string s(f.b, n);
  if (e) (s += '.').append(f.b + 8, e);
  return s;
}

namespace {

// FNV-1a over the bytes, then a finaliser that spreads every bit: the
// aliases are written into settings and play lists, so this must never
// change.
uint64_t name_hash(std::string_view name) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001B3ull;
  }
  return h;
}

uint64_t attempt_hash(uint64_t h, unsigned attempt) {
  h += 0x9E3779B97F4A7C15ull * (attempt + 1);
  h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
  h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
  return h ^ (h >> 31);
}

constexpr int kReadable = 3;
constexpr int kHashChars = 4;
// Far more than a directory of a million names with one prefix needs.
constexpr unsigned kAttempts = 24;

// The readable parts of a host name's alias: base and extension.
struct AliasParts {
  char base[kReadable];
  char ext[3];
  uint8_t base_len = 0, ext_len = 0;
};

AliasParts alias_parts(std::string_view name) {
  size_t lead = name.find_first_not_of('.');
  name = lead == std::string_view::npos ? std::string_view() : name.substr(lead);
  size_t dot = name.rfind('.');
  std::string base = alias_part(name.substr(0, dot), kReadable);
  std::string ext = dot == std::string_view::npos ? "" : alias_part(name.substr(dot + 1), 3);
  if (base.empty()) base = "_";
  AliasParts p;
  p.base_len = static_cast<uint8_t>(base.size());
  p.ext_len = static_cast<uint8_t>(ext.size());
  std::memcpy(p.base, base.data(), base.size());
  std::memcpy(p.ext, ext.data(), ext.size());
  return p;
}

Fcb alias_fcb(const AliasParts& p, uint64_t hash, unsigned attempt) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  Fcb f;
  std::memset(f.b, ' ', sizeof f.b);
  std::memcpy(f.b, p.base, p.base_len);
  char* h = f.b + p.base_len;
  *h++ = '~';
  uint64_t v = attempt_hash(hash, attempt);
  for (int i = 0; i < kHashChars; ++i) {
    *h++ = kDigits[v % 36];
    v /= 36;
  }
  std::memcpy(f.b + 8, p.ext, p.ext_len);
  return f;
}

Fcb upper_fcb(std::string_view name) {
  Fcb f;
  std::memset(f.b, ' ', sizeof f.b);
  size_t dot = name.find('.');
  size_t base = std::min(dot, name.size());
  for (size_t i = 0; i < base; ++i) f.b[i] = upper_dos(name[i]);
  if (dot != std::string_view::npos)
    for (size_t i = dot + 1; i < name.size(); ++i) f.b[8 + i - dot - 1] = upper_dos(name[i]);
  return f;
}

}  // namespace

std::string alias_candidate(std::string_view host_name, unsigned attempt,
                            const pc::HostCharset* charset) {
  std::string spelled;
  std::string_view readable = host_name;
  if (!plain_ascii(host_name)) readable = spelled = spelled_437(host_name, or_host(charset));
  return fcb_name(alias_fcb(alias_parts(readable), name_hash(host_name), attempt));
}

std::string dos_spelling(std::string_view host_name, const pc::HostCharset* charset) {
  bool printable = true;
  for (char c : host_name) printable &= c >= 0x20 && c < 0x7F;
  if (printable) return std::string(host_name);
  return spelled_437(host_name, or_host(charset));
}

void assign_dos_fcbs(const std::vector<std::string_view>& host_names, std::vector<Fcb>& fcbs,
                     std::vector<bool>& named, AgeOf age, void* context,
                     const pc::HostCharset* charset) {
  size_t n = host_names.size();
  fcbs.assign(n, Fcb{});
  named.assign(n, false);
  Holders holders(n, fcbs);

  // Names beyond ASCII are read as code page 437 spells them; the hash is
  // still of the host's bytes.
  const pc::HostCharset& cs = or_host(charset);
  std::vector<std::string> spellings;
  std::vector<uint32_t> spelling_of;  // index into spellings + 1; 0: the name itself
  auto readable = [&](uint32_t i) -> std::string_view {
    if (spelling_of.empty() || spelling_of[i] == 0) return host_names[i];
    return spellings[spelling_of[i] - 1];
  };
  for (uint32_t i = 0; i < n; ++i) {
    if (plain_ascii(host_names[i])) continue;
    if (spelling_of.empty()) spelling_of.assign(n, 0);
    spellings.push_back(spelled_437(host_names[i], cs));
    spelling_of[i] = static_cast<uint32_t>(spellings.size());
  }

  // Each entry's next try: 0 is its legal name where it has one.
  std::vector<uint8_t> tries(n, 0);
  std::vector<uint8_t> legal(n, 0);
  std::vector<EntryAge> ages;
  std::vector<uint8_t> aged;
  auto age_of = [&](uint32_t i) -> const EntryAge& {
    if (ages.empty()) {
      ages.resize(n);
      aged.assign(n, 0);
    }
    if (!aged[i]) {
      if (age) ages[i] = age(context, i);
      aged[i] = 1;
    }
    return ages[i];
  };
  auto first = [&](uint32_t a, uint32_t b) {
    const EntryAge& x = age_of(a);
    const EntryAge& y = age_of(b);
    if (x.has_birth != y.has_birth) return x.has_birth;
    if (x.has_birth && x.birth_ns != y.birth_ns) return x.birth_ns < y.birth_ns;
    if (x.ino != y.ino) return x.ino < y.ino;
    return host_names[a] < host_names[b];
  };
  auto candidate = [&](uint32_t i) {
    if (legal[i] && tries[i] == 0) return upper_fcb(readable(i));
    unsigned attempt = tries[i] - legal[i];
    return alias_fcb(alias_parts(readable(i)), name_hash(host_names[i]), attempt);
  };

  // Every entry asks in turn; one that loses a contest asks again for its
  // next name. The outcome is that of giving names in age order, whatever
  // order the entries come in.
  for (uint32_t i = 0; i < n; ++i) {
    legal[i] = legal_when_upper(readable(i));
    uint32_t e = i;
    while (e != Holders::kFree) {
      if (tries[e] >= kAttempts + legal[e]) break;  // no name left for it
      Fcb want = candidate(e);
      uint32_t& slot = holders.slot(want);
      uint32_t holder = slot;
      if (holder != Holders::kFree && !first(e, holder)) {
        ++tries[e];
        continue;
      }
      fcbs[e] = want;
      named[e] = true;
      slot = e;
      e = holder;
      if (e != Holders::kFree) {
        named[e] = false;
        ++tries[e];
      }
    }
  }
}

std::string clean_label(std::string_view label) {
  std::string out;
  for (char ch : label) {
    if (out.size() >= 11) break;
    char c = upper_ascii(ch);
    if (c < 0x20 || c > 0x7E || std::strchr("*?/\\|.,;:+=<>[]\"", c)) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string label_search_name(std::string_view label) {
  std::string base(label.substr(0, 8));
  if (label.size() <= 8) return base;
  return base + '.' + std::string(label.substr(8));
}

Fcb label_fcb(std::string_view label) {
  Fcb f;
  std::memset(f.b, ' ', sizeof f.b);
  std::memcpy(f.b, label.data(), std::min<size_t>(label.size(), 11));
  return f;
}

}  // namespace dosfs
