// The song message, cut into lines that fit the window.
#include <string>
#include <vector>

#include "page.h"
#include "view.h"

namespace dmp {
namespace {

class MessageView : public View {
 public:
  void Draw(uint16_t* cells, const ViewContext& c, ViewArea area) override {
    const std::string& message = c.info->message;
    std::vector<std::string> lines(1);
    for (char ch : message) {
      if (ch == '\n' || lines.back().size() >= 76) lines.emplace_back();
      if (ch != '\n' && ch != '\r') lines.back() += ch;
    }
    if (message.empty()) lines = {"No song message"};
    for (int i = 0; i < area.rows && i < static_cast<int>(lines.size()); ++i)
      Text(cells, 2, area.top + i, lines[static_cast<size_t>(i)], message.empty() ? kLabel : kWindow, 76);
  }
};

}  // namespace

std::unique_ptr<View> MakeMessageView() { return std::make_unique<MessageView>(); }

}  // namespace dmp
