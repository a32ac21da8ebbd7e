// Inside the platform: the running program's PSP, its parameters and its end.
#pragma once

#include <string>

namespace process {

void start(int argc, char** argv);
int param_count();
std::string param(int index);  // 0: the program's DOS path

}  // namespace process
