// SPDX-License-Identifier: GPL-2.0-or-later
// The system's text type: a length-prefixed string of at most 255 bytes
// (code page 437). Every assignment and append cuts at 255, because several
// behaviours of the system depend on that cut.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

class Str {
 public:
  static constexpr int kCapacity = 255;

  Str() = default;
  Str(std::string_view s) { assign(s); }
  Str(const char* s) { assign(std::string_view(s)); }
  Str(char c) : len_(1) { buf_[0] = c; }

  Str& operator=(std::string_view s) { assign(s); return *this; }
  Str& operator=(const char* s) { assign(std::string_view(s)); return *this; }
  Str& operator+=(std::string_view s) { append(s); return *this; }
  Str& operator+=(const Str& s) { append(s.view()); return *this; }
  Str& operator+=(const char* s) { append(std::string_view(s)); return *this; }
  Str& operator+=(char c) {
    if (len_ < kCapacity) buf_[len_++] = c;
    return *this;
  }

  int size() const { return len_; }
  bool empty() const { return len_ == 0; }
  const char* data() const { return buf_; }
  std::string_view view() const { return std::string_view(buf_, len_); }

  // 0-based; the caller keeps the index below size().
  char operator[](int i) const { return buf_[i]; }
  char& operator[](int i) { return buf_[i]; }
  char back() const { return len_ ? buf_[len_ - 1] : '\0'; }

  // Cuts the text to n characters (n at most size()).
  void truncate(int n) {
    if (n >= 0 && n < len_) len_ = static_cast<uint8_t>(n);
  }
  // Removes count characters from 0-based pos, closing the gap.
  void erase(int pos, int count) {
    if (pos < 0 || pos >= len_ || count <= 0) return;
    if (count > len_ - pos) count = len_ - pos;
    std::memmove(buf_ + pos, buf_ + pos + count, len_ - pos - count);
    len_ = static_cast<uint8_t>(len_ - count);
  }
  Str substr(int pos, int count = kCapacity) const {
    if (pos < 0 || pos >= len_) return Str();
    if (count > len_ - pos) count = len_ - pos;
    return Str(std::string_view(buf_ + pos, count < 0 ? 0 : count));
  }
  // 0-based position of sub, or -1.
  int find(std::string_view sub) const {
    auto p = view().find(sub);
    return p == std::string_view::npos ? -1 : static_cast<int>(p);
  }
  int rfind(char c) const {
    for (int i = len_ - 1; i >= 0; --i)
      if (buf_[i] == c) return i;
    return -1;
  }
  bool ends_with(char c) const { return len_ > 0 && buf_[len_ - 1] == c; }
  bool starts_with(std::string_view s) const { return view().substr(0, s.size()) == s; }

  // A NUL-terminated copy for DOS calls.
  struct CStr {
    char text[kCapacity + 1];
    operator const char*() const { return text; }
  };
  CStr c_str() const {
    CStr c;
    std::memcpy(c.text, buf_, len_);
    c.text[len_] = '\0';
    return c;
  }

  friend bool operator==(const Str& a, const Str& b) { return a.view() == b.view(); }
  friend bool operator==(const Str& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const Str& a, const char* b) { return a.view() == std::string_view(b); }

 private:
  void assign(std::string_view s) {
    len_ = static_cast<uint8_t>(s.size() > kCapacity ? kCapacity : s.size());
    std::memcpy(buf_, s.data(), len_);
  }
  void append(std::string_view s) {
    size_t room = kCapacity - len_;
    size_t n = s.size() < room ? s.size() : room;
    std::memmove(buf_ + len_, s.data(), n);
    len_ = static_cast<uint8_t>(len_ + n);
  }

  uint8_t len_ = 0;
  char buf_[kCapacity] = {};
};

inline Str operator+(Str a, std::string_view b) { return a += b; }
inline Str operator+(Str a, const Str& b) { return a += b; }
inline Str operator+(Str a, const char* b) { return a += b; }
inline Str operator+(Str a, char b) { return a += b; }
