// The names of the instruments where the module has them, and always of its
// samples, in columns.
#include <cstdio>
#include <string>
#include <vector>

#include "page.h"
#include "view.h"

namespace dmp {
namespace {

class InstrumentsView : public View {
 public:
  void Draw(uint16_t* cells, const ViewContext& c, ViewArea area) override {
    std::vector<std::string> names;
    // Unnamed slots (most of a MOD's 31) are left out.
    auto add = [&](const std::vector<std::string>& list, char kind) {
      for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].find_first_not_of(' ') == std::string::npos) continue;
        char num[32];
        std::snprintf(num, sizeof num, "%c%02zu ", kind, i + 1);
        names.push_back(num + list[i]);
      }
    };
    add(c.info->instruments, 'I');
    add(c.info->samples, 'S');
    constexpr int kColumns = 3, kWidth = 25;
    int rows = area.rows, room = rows * kColumns;
    for (int i = 0; i < room && i < static_cast<int>(names.size()); ++i) {
      bool last = i == room - 1 && static_cast<int>(names.size()) > room;
      std::string text = last ? "... " + std::to_string(names.size() - static_cast<size_t>(i)) + " more"
                              : names[static_cast<size_t>(i)];
      Text(cells, 2 + (i / rows) * (kWidth + 1), area.top + i % rows, text, kWindow, kWidth);
    }
    if (names.empty()) Text(cells, 2, area.top, "No instrument or sample names", kLabel, 40);
  }
};

}  // namespace

std::unique_ptr<View> MakeInstrumentsView() { return std::make_unique<InstrumentsView>(); }

}  // namespace dmp
