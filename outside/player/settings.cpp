// SPDX-License-Identifier: GPL-2.0-or-later
#include "settings.h"

#include <cctype>

namespace dmp {

// Turns the words of a command line into Settings. ParseCommandTail and ParseArguments differ only
// in how they get their words and in whether "--" ends the switches; both hand them to ParseWords,
// which sorts them into lists, paths and switches. A word of switches goes through SplitSwitches,
// and ApplySwitch then sets the fields, reading numbers with ParseValue. A refused switch leaves
// its field as it was and adds a line to the messages, and the parsing goes on. When a switch is
// repeated, the last accepted one counts.
bool ParseValue(std::string_view text, long& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  // A sign or "$" with no digit behind it is no number; `value` is left untouched whenever the
  // answer is false.
  if (i >= text.size()) return false;
  long v = 0;
  // Once past 100000000 v no longer grows, so it reaches at most 100000000 * 16 + 15 = 1600000015,
  // which fits even a 32-bit long. The remaining characters are still checked.
  for (; i < text.size(); ++i) {
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return false;
    // Saturating: a huge number is simply out of every range.
    v = v > 100000000 ? v : v * (hex ? 16 : 10) + digit;
  }
  value = negative ? -v : v;
  return true;
}

namespace {

// Letters of the switches that carry a value.
bool Valued(char letter) {
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  return std::string_view("SANTIPDCFZ").find(letter) != std::string_view::npos;
}

// `sw` comes without its dash and must not be empty, as its first character is read at once.
void ApplySwitch(std::string_view sw, Settings& s, std::vector<std::string>& messages) {
  std::string shown = "-" + std::string(sw);
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(sw[0])));
  std::string_view value = sw.substr(1);
  // In "-GT" the T is part of the name, not a value, so it is taken off before the value is looked
  // at.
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
    // The range is checked while the number is still a long, before it is narrowed to int. A
    // missing value fails in ParseValue and gets the same message.
    if (!ParseValue(value, v) || v < lo || v > hi) {
      messages.push_back("Ignoring " + shown + ": " + what + " must be " + std::to_string(lo) + " to " +
                         std::to_string(hi));
      return;
    }
    field = static_cast<int>(v);
  };
  // Takes the result of switches that are accepted without effect. They still go through flag, so
  // "-GT5" is told that it takes no value.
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
    // Unlike the other numbers, one out of range is brought to the nearest limit: 5 gives 20 and
    // 5000 gives 2000. Only a negative or unreadable one is refused.
    if (!ParseValue(value, v) || v < 0) messages.push_back("Ignoring " + shown + ": the buffer size must be a number");
    else s.buffer_ms = static_cast<int>(v < 20 ? 20 : v > 2000 ? 2000 : v);
  } else if (name == "Z") {
    long v = 0;
    if (ParseValue(value, v) && (v == 25 || v == 50)) s.rows = static_cast<int>(v);
    else messages.push_back("Ignoring " + shown + ": the screen rows must be 25 or 50");
  } else if (name == "G" || name == "GT" || name == "B") flag(unused);
  else if (name == "I" || name == "P" || name == "D" || name == "C" || name == "F") {
    // Sound card settings: nothing to set on this machine.
  } else {
    messages.push_back("Ignoring unknown switch " + shown);
  }
}

// The switches of one word, split where a dash begins the next one. A sign
// right behind a valued letter ("-A-0", "-N+50") is the value's own.
std::vector<std::string_view> SplitSwitches(std::string_view word) {
  std::vector<std::string_view> out;
  size_t p = 0;  // at a dash
  while (p < word.size()) {
    size_t from = p + 1;  // where the next dash may stand
    // "-A-0-Q" gives "A-0" and "Q": the search for the next dash starts at the 0, behind the sign.
    // In "-S-Q" no digit follows the second dash, so it begins a new switch.
    if (p + 3 < word.size() && Valued(word[p + 1]) && (word[p + 2] == '-' || word[p + 2] == '+') &&
        (std::isdigit(static_cast<unsigned char>(word[p + 3])) || word[p + 3] == '$'))
      from = p + 3;
    size_t q = word.find('-', from);
    if (q == std::string_view::npos) q = word.size();
    // Empty for a lone dash or two in a row; ParseWords reports that. The views point into `word`,
    // which must outlive them.
    out.push_back(word.substr(p + 1, q - p - 1));
    p = q;
  }
  return out;
}

// Tells a switch from a negative number: after "-A", the word "-8" reads as a number but is the
// switch 8, while "-5" is taken as the value.
bool IsKnownSwitchWord(std::string_view word) {
  if (word.size() < 2 || word[0] != '-') return false;
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(word[1])));
  return std::string_view("SQALOM8NETXZGBIPDCF").find(c) != std::string_view::npos;
}

// The words of a command line, one after the other; with `all_names`
// every word after "--" names a file, whatever it begins with.
void ParseWords(const std::vector<std::string_view>& words, bool all_names, Settings& settings,
                std::vector<std::string>& messages) {
  bool names_only = false;
  for (size_t w = 0; w < words.size(); ++w) {
    std::string_view word = words[w];
    // An argument can be an empty string, and the tests below read word[0].
    if (word.empty()) continue;
    // Without `all_names`, "--" is read as two switches with no name.
    if (all_names && !names_only && word == "--") {
      names_only = true;
    } else if (names_only) {
      settings.paths.emplace_back(word);
    } else if (word[0] == '@') {
      if (word.size() > 1) settings.lists.emplace_back(word.substr(1));
      else messages.push_back("Ignoring @: no list named");
    } else if (word[0] == '-') {
      // Switches written together ("-S22000-Q") are read one by one.
      std::vector<std::string_view> switches = SplitSwitches(word);
      for (size_t k = 0; k < switches.size(); ++k) {
        std::string_view sw = switches[k];
        if (sw.empty()) {
          messages.push_back("Ignoring -: no switch named");
          continue;
        }
        // A value typed with blanks in front ("-A  50") follows its switch
        // as the next word; the menus store it that way.
        long v = 0;
        // Declared outside the test because `sw` may point into it until ApplySwitch is done.
        std::string joined;
        // Only the last switch of a word can take the next word, and only when it is a bare
        // letter: "-Q-A" and "50" give "Q" and "A50". Stepping w on keeps the 50 from being read
        // again as a path.
        if (k + 1 == switches.size() && sw.size() == 1 && Valued(sw[0]) && w + 1 < words.size() &&
            ParseValue(words[w + 1], v) && !IsKnownSwitchWord(words[w + 1])) {
          joined = std::string(sw) + std::string(words[w + 1]);
          sw = joined;
          ++w;
        }
        ApplySwitch(sw, settings, messages);
      }
    } else {
      settings.paths.emplace_back(word);
    }
  }
}

}  // namespace

// Blanks and tabs part the words and quotes have no meaning, so a name with a blank in it becomes
// two words.
void ParseCommandTail(std::string_view tail, Settings& settings, std::vector<std::string>& messages) {
  std::vector<std::string_view> words;
  for (size_t i = 0; i < tail.size();) {
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
    size_t start = i;
    while (i < tail.size() && tail[i] != ' ' && tail[i] != '\t') ++i;
    if (i > start) words.push_back(tail.substr(start, i - start));
  }
  ParseWords(words, false, settings, messages);
}

void ParseArguments(const std::vector<std::string>& args, Settings& settings,
                    std::vector<std::string>& messages) {
  // The arguments are taken as they are, so a name may hold blanks.
  std::vector<std::string_view> words(args.begin(), args.end());
  ParseWords(words, true, settings, messages);
}

}  // namespace dmp
