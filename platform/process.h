// SPDX-License-Identifier: GPL-2.0-or-later
// Inside the platform: the running program's PSP, its parameters and its end.
#pragma once

#include <string>

namespace process {

void start(int argc, char** argv);
int param_count();
std::string param(int index);  // 0: the program's DOS path

// The end from outside (see rtl::set_outside_end_proc). The key waits take
// it; the terminal asks whether one is noted before it ends the program
// itself on a hang-up.
void set_outside_end_proc(void (*proc)());
void take_outside_end();
bool outside_end_noted();

}  // namespace process
