// SPDX-License-Identifier: GPL-2.0-or-later
// What the DOS layer takes from outside: host names (aliases), DOS paths and
// masks from programs, the drive list in VORK_DRIVES. Each result is held to
// its contract: aliases legal and distinct, paths legal and within 255
// characters, mounts absolute with clean labels.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/drives.h"
#include "platform/dos/fs.h"
#include "platform/dos/names.h"

namespace {

// Aborting is what makes a broken contract count: the process dies on the input that caused it,
// after the input has been printed.
void Check(bool ok, const char* what, const std::string& input) {
  if (ok) return;
  std::fprintf(stderr, "contract broken: %s, input '%s'\n", what, input.c_str());
  std::abort();
}

// Treats the text as one directory's listing, with '/' between the names: "a/b//a" gives the two
// names a and b.
void Aliases(const std::string& text) {
  std::vector<std::string> names;
  size_t i = 0;
  while (i < text.size()) {
    size_t e = text.find('/', i);
    if (e == std::string::npos) e = text.size();
    std::string n = text.substr(i, e - i);
    // A directory entry can be none of these: empty, one of the two dot names, or a name with a
    // NUL in it.
    if (!n.empty() && n != "." && n != ".." && n.find('\0') == std::string::npos)
      names.push_back(n);
    i = e + 1;
  }
  // One directory cannot hold the same name twice, so repeats go before the aliases are assigned;
  // otherwise the check for distinct aliases would rest on an impossible listing.
  std::set<std::string> distinct(names.begin(), names.end());
  names.assign(distinct.begin(), distinct.end());
  std::vector<std::string> dos = dosfs::assign_dos_names(names);
  std::set<std::string> seen;
  for (const std::string& d : dos) {
    Check(dosfs::is_legal_83(d), "alias not 8.3", text);
    // insert answers false in second when the alias is already in the set.
    Check(seen.insert(d).second, "alias given twice", text);
    Check(dosfs::fcb_name(dosfs::to_fcb(d)) == d, "padded form does not come back", text);
  }
}

void Paths(const std::string& text) {
  // Built once and shared by all inputs. Drive 2 is C:, counted from A: as 0, and it has a current
  // directory two levels deep.
  static session::Kernel k = [] {
    session::Kernel kk{};
    kk.drives[2].mounted = true;
    std::strcpy(kk.drives[2].host_root, "/nonexistent-fuzz-root");
    std::strcpy(kk.drives[2].current_dir, "MODS\\NEW");
    kk.current_drive = 2;
    return kk;
  }();
  for (bool mask : {false, true}) {
    dosfs::DosPath p;
    // A refused path is a fair answer; only accepted ones are held to the contract.
    if (dosfs::parse_path(k, text.c_str(), mask, p) != dos::kOk) continue;
    Check(dosfs::dos_text(p).size() <= 255, "path longer than DOS holds", text);
    for (size_t i = 0; i < p.parts.size(); ++i) {
      bool last = i + 1 == p.parts.size();
      // The last part of a mask may hold wildcards, which are no legal 8.3 name.
      if (mask && last) continue;
      Check(dosfs::is_legal_83(p.parts[i]), "path part not 8.3", text);
    }
  }
}

void Drives(const std::string& text) {
  setenv("VORK_DRIVES", text.c_str(), 1);
  static session::State s;
  // The state is static and outlives the call, so it is cleared first; mounts from the previous
  // input would otherwise be checked again.
  std::memset(&s, 0, sizeof s);
  std::strcpy(s.dos.programs_host_dir, "/nonexistent-fuzz-programs");
  dos_init_drives(s);
  for (const session::Drive& d : s.dos.drives) {
    if (!d.mounted) continue;
    Check(d.host_root[0] == '/', "mount not absolute", text);
    Check(std::strlen(d.label) <= 11, "label too long", text);
    // Cleaning a label a second time must change nothing.
    Check(dosfs::clean_label(d.label) == d.label, "label not clean", text);
  }
  // Holds for every drive list, even an empty or senseless one.
  Check(s.dos.drives[s.dos.current_drive].mounted, "current drive not mounted", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      Aliases(text);
      break;
    case 1:
      // The path goes on as a C string, so the text is cut at its first NUL here, and a failure
      // prints just what was used.
      Paths(std::string(text.c_str()));
      break;
    case 2:
      Drives(std::string(text.c_str()));
      break;
  }
  return 0;
}
