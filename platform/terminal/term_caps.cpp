#include <unistd.h>

#include "platform/terminal/screen_writer.h"

// Last and kept to this file: <term.h> defines macros named like ordinary words.
#include <term.h>

namespace terminal {

namespace {

const char* string_cap(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
  return value;
}

// Padding ("$<5>") is for tputs; we write the strings ourselves.
std::string unpadded(const char* value) {
  std::string out;
  for (const char* p = value; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = p + 2;
      while (*end && *end != '>') ++end;
      if (*end == '>') {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

void take(std::string& into, const char* name) {
  if (const char* value = string_cap(name)) into = unpadded(value);
}

}  // namespace

std::unique_ptr<TermCaps> terminfo_caps(const char* term_name, bool utf8) {
  int error = 0;
  if (setupterm(term_name, STDOUT_FILENO, &error) != 0) return ansi_caps(8, utf8);
  int colors = tigetnum("colors");
  auto caps = ansi_caps(colors >= 16 ? 16 : 8, utf8);
  take(caps->sgr0, "sgr0");
  take(caps->bold, "bold");
  take(caps->blink, "blink");
  take(caps->civis, "civis");
  take(caps->cnorm, "cnorm");
  take(caps->clear, "clear");
  if (const char* setaf = string_cap("setaf")) {
    for (int n = 0; n < caps->colors; ++n) caps->setaf[n] = unpadded(tiparm(setaf, n));
  }
  if (const char* setab = string_cap("setab")) {
    for (int n = 0; n < 8; ++n) caps->setab[n] = unpadded(tiparm(setab, n));
  }
  caps->bce = tigetflag("bce") > 0;
  if (const char* ech = string_cap("ech")) {
    for (int n = 1; n <= pc::kColumns; ++n) caps->ech[n] = unpadded(tiparm(ech, n));
  }
  if (const char* cuf = string_cap("cuf")) {
    for (int n = 1; n <= pc::kColumns; ++n) caps->cuf[n] = unpadded(tiparm(cuf, n));
  }
  if (const char* cuf1 = string_cap("cuf1")) caps->cuf[1] = unpadded(cuf1);
  auto plain_sgr = [](const std::string& s) {
    if (s.size() < 3 || s[0] != '\x1b' || s[1] != '[' || s.back() != 'm') return false;
    for (size_t i = 2; i + 1 < s.size(); ++i)
      if (!(s[i] >= '0' && s[i] <= '9') && s[i] != ';') return false;
    return true;
  };
  caps->sgr_combines = true;
  for (int n = 0; n < caps->colors; ++n) caps->sgr_combines &= plain_sgr(caps->setaf[n]);
  for (int n = 0; n < 8; ++n) caps->sgr_combines &= plain_sgr(caps->setab[n]);
  caps->sgr_combines &= plain_sgr(caps->bold) && plain_sgr(caps->blink);
  if (const char* cup = string_cap("cup")) {
    for (int row = 0; row < pc::kRows; ++row) {
      for (int col = 0; col < pc::kColumns; ++col)
        caps->cup[row][col] = unpadded(tiparm(cup, row, col));
    }
  }
  del_curterm(cur_term);
  return caps;
}

}  // namespace terminal
