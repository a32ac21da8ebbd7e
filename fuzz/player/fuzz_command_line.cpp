// SPDX-License-Identifier: GPL-2.0-or-later
// The player's command line, both ways it comes: a DOS command tail (the
// input as it is) and a host shell's arguments (the input cut at NUL
// bytes). Whatever they hold, every file name and list read from the
// arguments is one argument whole, and none read from a tail holds a blank.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "outside/player/settings.h"

namespace {

bool IsArgument(const std::vector<std::string>& args, const std::string& word, bool list) {
  for (const std::string& a : args)
    if (list ? a.size() > 1 && a[0] == '@' && a.substr(1) == word : a == word) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  dmp::Settings tail;
  std::vector<std::string> messages;
  dmp::ParseCommandTail(text, tail, messages);
  for (const auto* words : {&tail.paths, &tail.lists})
    for (const std::string& w : *words)
      if (w.empty() || w.find_first_of(" \t") != std::string::npos) std::abort();

  std::vector<std::string> args;
  for (size_t start = 0; start <= text.size();) {
    size_t nul = text.find('\0', start);
    if (nul == std::string_view::npos) nul = text.size();
    args.emplace_back(text.substr(start, nul - start));
    start = nul + 1;
  }
  dmp::Settings shell;
  messages.clear();
  dmp::ParseArguments(args, shell, messages);
  for (const std::string& p : shell.paths)
    if (!IsArgument(args, p, false)) std::abort();
  for (const std::string& l : shell.lists)
    if (!IsArgument(args, l, true)) std::abort();
  return 0;
}
