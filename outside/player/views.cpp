#include "view.h"

namespace dmp {

const std::vector<ViewEntry>& ViewRegistry() {
  static const std::vector<ViewEntry> views = {
      {'v', "levels", MakeLevelsView},
      {'c', "channels", MakeChannelsView},
      {'t', "pattern", MakePatternView},
      {'i', "instruments and samples", MakeInstrumentsView},
      {'m', "message", MakeMessageView},
      {'a', "spectrum", MakeSpectrumView},
  };
  return views;
}

}  // namespace dmp
