// SPDX-License-Identifier: GPL-2.0-or-later
#include "menu/core/core.h"
#include "platform/rtl.h"

// Hands the arguments to the run-time library first, since VorkUi reads them through it.
int main(int argc, char** argv) {
  rtl::start(argc, argv);
  rtl::heap_errors_end_program();
  VorkUi();
  rtl::halt(0);
}
