#include "launcher/launcher.h"
#include "platform/rtl.h"

int main(int argc, char** argv) {
  rtl::start(argc, argv);
  LauncherMain();
}
