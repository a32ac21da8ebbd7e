// Throw-away stand-in until the terminal backend lands: the headless one.
#include "platform/backend.h"
namespace backend {
Backend* make_terminal() { return make_headless(); }
}  // namespace backend
