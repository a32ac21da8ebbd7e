// Random bytes as a list entry's file: the archive reader, the module probe,
// libopenmpt's loader and a little rendering, as the player does it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "outside/player/decoder.h"
#include "outside/player/settings.h"
#include "outside/player/source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  std::vector<dmp::Member> members;
  std::string why;
  if (dmp::ReadArchive(bytes, members, why) == dmp::ArchiveResult::kNotArchive) {
    if (!dmp::LooksLikeModule(bytes)) return 0;
    members.push_back(dmp::Member{"", bytes});
  }
  dmp::Settings settings;
  settings.rate = 8000;
  settings.mono = size % 2;
  settings.no_loop = size % 3 == 0;
  for (const dmp::Member& m : members) {
    dmp::Decoder decoder;
    if (!decoder.Load(m.bytes, settings, why)) continue;
    float buf[512 * 2];
    for (int i = 0; i < 16 && decoder.Render(buf, 512) > 0; ++i) decoder.position();
  }
  return 0;
}
