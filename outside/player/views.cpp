// SPDX-License-Identifier: GPL-2.0-or-later
#include "view.h"

namespace dmp {

// Pairs each view command with the function that makes its view, in one table built on the first
// call and shared by reference afterwards.
const std::vector<ViewEntry>& ViewRegistry() {
  static const std::vector<ViewEntry> views = {
      {Command::kViewLevels, MakeLevelsView},
      {Command::kViewChannels, MakeChannelsView},
      {Command::kViewPattern, MakePatternView},
      {Command::kViewInstruments, MakeInstrumentsView},
      {Command::kViewMessage, MakeMessageView},
      {Command::kViewSpectrum, MakeSpectrumView},
  };
  return views;
}

}  // namespace dmp
