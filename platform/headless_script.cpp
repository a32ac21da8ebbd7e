// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/headless_script.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace headless {
namespace {

// Turns the text of a key script into the list of items a headless run plays back, and a date text
// into seconds. parse_script splits the text at white space and handles quoted text, break, tick
// and wait itself; any other word goes to key_by_name. The first bad word stops it with a message
// in error, while items already read stay in out.
struct Named {
  const char* name;
  uint16_t key;
};

// Enter, 0x1C0D, is scan code 0x1C with character 0x0D; keys that type nothing, such as Up, have a
// zero low byte.
constexpr Named kNames[] = {
    {"Enter", 0x1C0D}, {"Esc", 0x011B},  {"Tab", 0x0F09},  {"Space", 0x3920},
    {"Backspace", 0x0E08}, {"Up", 0x4800}, {"Down", 0x5000}, {"Left", 0x4B00},
    {"Right", 0x4D00}, {"PgUp", 0x4900}, {"PgDn", 0x5100}, {"Home", 0x4700},
    {"End", 0x4F00},   {"Ins", 0x5200},  {"Del", 0x5300},  {"F11", 0x8500},
    {"F12", 0x8600},
};

// Scan codes of the letters, for Alt+letter.
constexpr uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

bool key_by_name(const std::string& t, uint16_t& key) {
  for (const auto& n : kNames)
    if (t == n.name) {
      key = n.key;
      return true;
    }
  if (t.size() >= 2 && t[0] == 'F' && std::isdigit(static_cast<unsigned char>(t[1]))) {
    int n = std::atoi(t.c_str() + 1);
    // Scan codes run on from 59 for F1, so F3 is 61 << 8, or 0x3D00. Comparing with the rebuilt
    // name turns away F01 and F1x.
    if (n >= 1 && n <= 10 && t == "F" + std::to_string(n)) {
      key = static_cast<uint16_t>((58 + n) << 8);
      return true;
    }
  }
  if (t.size() == 5 && t.compare(0, 4, "Alt-") == 0 && std::isalpha(static_cast<unsigned char>(t[4]))) {
    // Alt-a and Alt-A both give scan code 30 with no character, 0x1E00.
    key = static_cast<uint16_t>(kLetterScan[std::toupper(static_cast<unsigned char>(t[4])) - 'A'] << 8);
    return true;
  }
  if (t.size() == 6 && t.compare(0, 2, "0x") == 0) {
    key = static_cast<uint16_t>(std::strtoul(t.c_str() + 2, nullptr, 16));
    return true;
  }
  if (t.size() == 1) {
    // A single character carries no scan code: a is 0x0061.
    key = static_cast<uint8_t>(t[0]);
    return true;
  }
  return false;
}

}  // namespace

bool parse_script(const std::string& text, std::vector<Item>& out, std::string& error) {
  size_t i = 0;
  while (i < text.size()) {
    if (std::isspace(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    bool ahead = false;
    // A plus sign marks the word after it as typed ahead; standing alone it is the plus key
    // itself.
    if (text[i] == '+' && i + 1 < text.size() && !std::isspace(static_cast<unsigned char>(text[i + 1]))) {
      ahead = true;
      ++i;
    }
    if (text[i] == '"') {
      size_t end = text.find('"', i + 1);
      if (end == std::string::npos) {
        error = "unterminated text";
        return false;
      }
      // Each character becomes a key of its own, blanks and line ends included, and a leading plus
      // applies to them all. There is no escape, so the text cannot hold a quote.
      for (size_t k = i + 1; k < end; ++k) {
        Item item{Item::kKey};
        item.key = static_cast<uint8_t>(text[k]);
        item.ahead = ahead;
        out.push_back(item);
      }
      i = end + 1;
      continue;
    }
    size_t end = i;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    std::string t = text.substr(i, end - i);
    i = end;
    Item item{Item::kKey};
    item.ahead = ahead;
    if (t == "break") {
      item.kind = Item::kBreak;
    } else if (t == "tick" || t.compare(0, 5, "tick:") == 0) {
      // tick:3 becomes three items, each ending one wait. Text that is no number reads as 0 and is
      // refused.
      int n = t == "tick" ? 1 : std::atoi(t.c_str() + 5);
      if (n <= 0) {
        error = "bad tick count: " + t;
        return false;
      }
      for (int k = 0; k < n; ++k) out.push_back(Item{Item::kTick});
      continue;
    } else if (t.compare(0, 5, "wait:") == 0) {
      item.kind = Item::kWait;
      item.ms = std::atol(t.c_str() + 5);
      if (item.ms <= 0) {
        error = "bad wait: " + t;
        return false;
      }
    } else if (!key_by_name(t, item.key)) {
      error = "unknown key: " + t;
      return false;
    }
    out.push_back(item);
  }
  return true;
}

int64_t parse_clock(const char* text) {
  int y = 1995, mo = 9, d = 23, h = 13, mi = 0, s = 0;
  // Fields that sscanf does not reach keep their defaults, so a date alone gets the time 13:00:00.
  if (text) std::sscanf(text, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  return static_cast<int64_t>(timegm(&tm));
}

}  // namespace headless
