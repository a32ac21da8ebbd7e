#include <unistd.h>

#include "platform/terminal/terminal.h"

namespace backend {

Backend* make_terminal() {
  terminal::Host host{STDIN_FILENO, STDOUT_FILENO,
                      []() -> session::Hardware& { return session::get().hw; }, session::is_first};
  return terminal::make_backend(host);
}

}  // namespace backend
