// SPDX-License-Identifier: GPL-2.0-or-later
// Where a list view starts: the first line shown of `total` in `visible`.
#pragma once

#include <algorithm>

namespace dmp {

// `first` moved by `delta` lines, kept so the view is never past the end.
inline int ScrollBy(int first, int delta, int total, int visible) {
  int last_first = std::max(0, total - visible);
  return std::clamp(first + delta, 0, last_first);
}

// The smallest move of `first` that brings line `selected` into view.
inline int ScrollTo(int first, int selected, int total, int visible) {
  if (visible <= 0) return 0;
  if (selected < first) first = selected;
  if (selected >= first + visible) first = selected - visible + 1;
  return ScrollBy(first, 0, total, visible);
}

}  // namespace dmp
