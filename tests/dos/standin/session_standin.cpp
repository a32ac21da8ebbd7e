// Used only while the platform in this tree has no session or PC of its
// own: a private session made from the environment, and a teletype that
// keeps what it is given.
#include <cstring>
#include <string>

#include "platform/dos/drives.h"
#include "platform/pc.h"
#include "platform/session.h"

namespace session {
namespace {
State g_state;
bool g_made = false;
}  // namespace

State& get() {
  if (!g_made) {
    std::memset(&g_state, 0, sizeof g_state);
    g_state.size = sizeof g_state;
    g_made = true;
    dos_init_drives(g_state);
  }
  return g_state;
}
bool is_first() { return true; }
const char* join_variable() { return "VORK_SESSION="; }
void reset_for_tests() {
  g_made = false;
  get();
}

}  // namespace session

std::string g_teletype_bytes;

namespace pc {
void teletype(uint8_t ch, uint8_t) { g_teletype_bytes += static_cast<char>(ch); }
}  // namespace pc
