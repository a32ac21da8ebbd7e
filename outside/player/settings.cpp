#include "settings.h"

#include <cctype>

namespace dmp {
namespace {

// A run of digits as a number, saturating; false when it is not one.
bool ParseNumber(std::string_view text, long& value) {
  if (text.empty()) return false;
  long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v > 100000000 ? v : v * 10 + (c - '0');
  }
  value = v;
  return true;
}

void ApplySwitch(std::string_view sw, Settings& s, std::vector<std::string>& messages) {
  std::string shown = "-" + std::string(sw);
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(sw[0])));
  std::string_view value = sw.substr(1);
  bool timer = letter == 'G' && !value.empty() && (value[0] == 'T' || value[0] == 't');
  if (timer) value = value.substr(1);
  const std::string name = timer ? std::string("GT") : std::string(1, letter);
  auto flag = [&](bool& field) {
    if (!value.empty()) {
      messages.push_back("Ignoring " + shown + ": the switch takes no value");
      return;
    }
    field = true;
  };
  auto number = [&](int& field, long lo, long hi, const char* what) {
    long v = 0;
    if (!ParseNumber(value, v) || v < lo || v > hi) {
      messages.push_back("Ignoring " + shown + ": " + what + " must be " + std::to_string(lo) + " to " +
                         std::to_string(hi));
      return;
    }
    field = static_cast<int>(v);
  };
  bool unused = false;
  if (name == "S") number(s.rate, 4000, 60000, "the rate");
  else if (name == "Q") flag(s.quality);
  else if (name == "A") number(s.volume, 0, 999, "the volume");
  else if (name == "L") flag(s.no_loop);
  else if (name == "O") flag(s.random);
  else if (name == "M") flag(s.mono);
  else if (name == "8") flag(s.eight_bit);
  else if (name == "N") number(s.separation, 0, 100, "the panning");
  else if (name == "E") flag(s.no_ext_tempos);
  else if (name == "X") flag(s.no_screen);
  else if (name == "T") {
    long v = 0;
    if (!ParseNumber(value, v)) messages.push_back("Ignoring " + shown + ": the buffer size must be a number");
    else s.buffer_ms = static_cast<int>(v < 20 ? 20 : v > 2000 ? 2000 : v);
  } else if (name == "Z") {
    if (value == "25" || value == "50") s.rows = value == "25" ? 25 : 50;
    else messages.push_back("Ignoring " + shown + ": the screen rows must be 25 or 50");
  } else if (name == "G" || name == "GT" || name == "B") flag(unused);
  else if (name == "I" || name == "P" || name == "D" || name == "C" || name == "F") {
    // Sound card settings: nothing to set on this machine.
  } else {
    messages.push_back("Ignoring unknown switch " + shown);
  }
}

}  // namespace

void ParseCommandTail(std::string_view tail, Settings& settings, std::vector<std::string>& messages) {
  size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
    size_t start = i;
    while (i < tail.size() && tail[i] != ' ' && tail[i] != '\t') ++i;
    std::string_view word = tail.substr(start, i - start);
    if (word.empty()) continue;
    if (word[0] == '@') {
      if (word.size() > 1) settings.lists.emplace_back(word.substr(1));
      else messages.push_back("Ignoring @: no list named");
    } else if (word[0] == '-') {
      // Switches written together ("-S22000-Q") are read one by one.
      size_t p = 0;
      while (p < word.size()) {
        size_t q = word.find('-', p + 1);
        if (q == std::string_view::npos) q = word.size();
        std::string_view sw = word.substr(p + 1, q - p - 1);
        if (sw.empty()) messages.push_back("Ignoring -: no switch named");
        else ApplySwitch(sw, settings, messages);
        p = q;
      }
    } else {
      settings.paths.emplace_back(word);
    }
  }
}

}  // namespace dmp
