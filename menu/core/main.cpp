#include "menu/core/core.h"
#include "platform/rtl.h"

int main(int argc, char** argv) {
  rtl::start(argc, argv);
  VorkUi();
  rtl::halt(0);
}
