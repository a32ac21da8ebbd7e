#include "platform/dos/names.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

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

char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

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

std::vector<std::string> assign_dos_names(const std::vector<std::string>& host_names) {
  std::vector<std::string_view> views(host_names.begin(), host_names.end());
  return assign_dos_names(views);
}

std::vector<std::string> assign_dos_names(const std::vector<std::string_view>& host_names) {
  size_t n = host_names.size();
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return host_names[a] < host_names[b]; });

  std::vector<std::string> out(n);
  std::unordered_set<std::string> taken;
  taken.reserve(n * 2);
  std::vector<uint32_t> rest;
  for (uint32_t i : order) {
    if (legal_when_upper(host_names[i])) {
      std::string up = upper_ascii(host_names[i]);
      if (taken.insert(up).second) {
        out[i] = std::move(up);
        continue;
      }
    }
    rest.push_back(i);
  }

  // Where to go on counting for a prefix and extension, so that a directory
  // of many similar names costs about one try per name. With more digits the
  // prefix is shorter, so each width of number counts on its own.
  std::unordered_map<std::string, unsigned> next_n;
  for (uint32_t i : rest) {
    std::string_view name = host_names[i];
    size_t lead = name.find_first_not_of('.');
    name = lead == std::string_view::npos ? std::string_view() : name.substr(lead);
    size_t dot = name.rfind('.');
    std::string base = alias_part(name.substr(0, dot), 8);
    std::string ext = dot == std::string_view::npos ? "" : alias_part(name.substr(dot + 1), 3);
    if (base.empty()) base = "_";
    unsigned lo = 1, hi = 9;
    for (int digits = 1; digits <= 7 && out[i].empty(); ++digits, lo *= 10, hi = hi * 10 + 9) {
      std::string prefix = base.substr(0, 7 - digits);
      unsigned& k = next_n[prefix + '.' + ext + '/' + char('0' + digits)];
      if (k < lo) k = lo;
      for (; k <= hi; ++k) {
        std::string cand = prefix + '~' + std::to_string(k);
        if (!ext.empty()) cand += '.' + ext;
        if (taken.insert(cand).second) {
          out[i] = std::move(cand);
          ++k;
          break;
        }
      }
    }
  }
  return out;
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
