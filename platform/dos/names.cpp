#include "platform/dos/names.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <unordered_map>

namespace dosfs {
namespace {

bool legal_char(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != '\0';
}

bool legal_part(std::string_view s, size_t max) {
  if (s.empty() || s.size() > max) return false;
  for (char c : s)
    if (!legal_char(c)) return false;
  return true;
}

// One host name's contribution to an alias: the base and the extension with
// invalid characters replaced, a multi-byte character giving one '_'.
std::string alias_part(std::string_view s, size_t max) {
  std::string out;
  for (char ch : s) {
    if (out.size() >= max) break;
    unsigned char u = static_cast<unsigned char>(ch);
    if (u >= 0x80 && u < 0xC0) continue;  // UTF-8 continuation byte
    if (ch == ' ' || ch == '.') continue;
    char c = upper_ascii(ch);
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
      f.b[at + i] = upper_ascii(part[i]);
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
      if (!legal_char(upper_ascii(c))) return false;
    return true;
  };
  if (dot == std::string_view::npos) return part(name, 8);
  return part(name.substr(0, dot), 8) && part(name.substr(dot + 1), 3);
}

// The set of names already given in a directory, as padded names in an
// open-addressed table: a large directory makes one probe per name.
class FcbSet {
 public:
  explicit FcbSet(size_t n) {
    size_t cap = 16;
    while (cap < n * 2) cap <<= 1;
    slots_.assign(cap, Fcb{});
    used_.assign(cap, false);
    mask_ = cap - 1;
  }
  bool insert(const Fcb& f) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    return place(f);
  }

 private:
  static size_t hash(const Fcb& f) {
    uint64_t a, b = 0;
    std::memcpy(&a, f.b, 8);
    std::memcpy(&b, f.b + 8, 3);
    uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull) * 0xBF58476D1CE4E5B9ull;
    return static_cast<size_t>(h ^ (h >> 31));
  }
  bool place(const Fcb& f) {
    for (size_t i = hash(f) & mask_;; i = (i + 1) & mask_) {
      if (!used_[i]) {
        used_[i] = true;
        slots_[i] = f;
        ++count_;
        return true;
      }
      if (std::memcmp(slots_[i].b, f.b, 11) == 0) return false;
    }
  }
  void grow() {
    std::vector<Fcb> old;
    std::vector<bool> old_used;
    old.swap(slots_);
    old_used.swap(used_);
    slots_.assign(old.size() * 2, Fcb{});
    used_.assign(old.size() * 2, false);
    mask_ = slots_.size() - 1;
    count_ = 0;
    for (size_t i = 0; i < old.size(); ++i)
      if (old_used[i]) place(old[i]);
  }
  std::vector<Fcb> slots_;
  std::vector<bool> used_;
  size_t mask_ = 0, count_ = 0;
};

// Writes a base and an extension into their padded fields.
Fcb make_fcb(std::string_view base, std::string_view ext) {
  Fcb f;
  std::memset(f.b, ' ', sizeof f.b);
  if (!base.empty()) std::memcpy(f.b, base.data(), std::min<size_t>(base.size(), 8));
  if (!ext.empty()) std::memcpy(f.b + 8, ext.data(), std::min<size_t>(ext.size(), 3));
  return f;
}

}  // namespace

std::vector<std::string> assign_dos_names(const std::vector<std::string>& host_names) {
  std::vector<std::string_view> views(host_names.begin(), host_names.end());
  std::vector<Fcb> fcbs;
  std::vector<bool> named;
  assign_dos_fcbs(views, fcbs, named);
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

void assign_dos_fcbs(const std::vector<std::string_view>& host_names, std::vector<Fcb>& fcbs,
                     std::vector<bool>& named) {
  size_t n = host_names.size();
  fcbs.assign(n, Fcb{});
  named.assign(n, false);
  FcbSet taken(n);

  // Legal names keep themselves; of names equal but for case, the first in
  // bytewise order.
  std::vector<uint32_t> legal, rest;
  for (uint32_t i = 0; i < n; ++i) (legal_when_upper(host_names[i]) ? legal : rest).push_back(i);
  auto bytewise = [&](uint32_t a, uint32_t b) { return host_names[a] < host_names[b]; };
  std::sort(legal.begin(), legal.end(), bytewise);
  for (uint32_t i : legal) {
    std::string up = upper_ascii(host_names[i]);
    size_t dot = up.find('.');
    Fcb f = make_fcb(
        std::string_view(up).substr(0, dot),
        dot == std::string::npos ? std::string_view() : std::string_view(up).substr(dot + 1));
    if (taken.insert(f)) {
      fcbs[i] = f;
      named[i] = true;
    } else {
      rest.push_back(i);
    }
  }
  std::sort(rest.begin(), rest.end(), bytewise);

  // Where to go on counting, for each base and extension and each width of
  // number (the prefix shortens as the number grows, so bases that share the
  // shorter prefix count together): a directory of many similar names costs
  // about one try per name. Names come in sorted order, so the same base
  // mostly follows itself.
  std::unordered_map<std::string, unsigned> next_n;
  struct Counters {
    unsigned* k[8] = {};
  };
  std::unordered_map<std::string, Counters> by_base;
  std::string last_base_key;
  Counters* counters = nullptr;
  for (uint32_t i : rest) {
    std::string_view name = host_names[i];
    size_t lead = name.find_first_not_of('.');
    name = lead == std::string_view::npos ? std::string_view() : name.substr(lead);
    size_t dot = name.rfind('.');
    std::string base = alias_part(name.substr(0, dot), 8);
    std::string ext = dot == std::string_view::npos ? "" : alias_part(name.substr(dot + 1), 3);
    if (base.empty()) base = "_";
    std::string base_key = base + '.' + ext;
    if (!counters || base_key != last_base_key) {
      counters = &by_base[base_key];
      last_base_key = base_key;
    }
    unsigned lo = 1, hi = 9;
    for (int digits = 1; digits <= 7 && !named[i]; ++digits, lo *= 10, hi = hi * 10 + 9) {
      size_t plen = std::min<size_t>(base.size(), 7 - digits);
      unsigned*& kp = counters->k[digits];
      if (!kp) {
        std::string key(base.data(), plen);
        (key += '.') += ext;
        key += static_cast<char>('0' + digits);
        kp = &next_n[key];
      }
      unsigned& k = *kp;
      if (k > hi) continue;
      if (k < lo) k = lo;
      char cand[16];
      std::memcpy(cand, base.data(), plen);
      for (; k <= hi; ++k) {
        char* p = cand + plen;
        *p++ = '~';
        unsigned v = k, div = lo;
        while (div) {
          *p++ = static_cast<char>('0' + v / div);
          v %= div;
          div /= 10;
        }
        Fcb f = make_fcb(std::string_view(cand, p - cand), ext);
        if (taken.insert(f)) {
          fcbs[i] = f;
          named[i] = true;
          ++k;
          break;
        }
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
