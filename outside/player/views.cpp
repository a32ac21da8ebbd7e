#include "view.h"

namespace dmp {

const std::vector<ViewEntry>& ViewRegistry() {
  static const std::vector<ViewEntry> views = {
      {'c', "levels", MakeLevelsView},
      {'t', "pattern", MakePatternView},
      {'i', "instruments", MakeInstrumentsView},
      {'m', "message", MakeMessageView},
  };
  return views;
}

}  // namespace dmp
