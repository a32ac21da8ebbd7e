// SPDX-License-Identifier: GPL-2.0-or-later
// Runs a fuzz target without libFuzzer: a fixed number of inputs from a
// seeded generator (lengths and bytes biased towards the small and the
// printable), plus any files named on the command line. The number and the
// seed are given as libFuzzer takes them (-runs=N -seed=N), so that one test
// command serves both builds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  long runs = 10000;
  uint32_t seed = 1;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-runs=", 6) == 0) runs = std::atol(argv[i] + 6);
    else if (std::strncmp(argv[i], "-seed=", 6) == 0) seed = std::strtoul(argv[i] + 6, nullptr, 10);
    else files.push_back(argv[i]);
  }
  for (const auto& name : files) {
    std::ifstream in(name, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::mt19937 gen(seed);
  std::vector<uint8_t> buf;
  for (long r = 0; r < runs; ++r) {
    size_t len = gen() % 4 == 0 ? gen() % 4096 : gen() % 300;
    buf.resize(len);
    bool printable = gen() % 2;
    for (auto& b : buf) b = printable ? static_cast<uint8_t>(32 + gen() % 95) : static_cast<uint8_t>(gen());
    LLVMFuzzerTestOneInput(buf.data(), buf.size());
  }
  std::printf("%ld runs done\n", runs);
  return 0;
}
