#include "usbreader/kestrumlib.h"

namespace dorrak {
namespace {
KestrumLib lib;

template <class Fn>
bool Bind(HMODULE m, int ordinal, Fn& fn) {
  fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, MAKEINTRESOURCEA(ordinal))));
  return fn != nullptr;
}
}  // namespace

bool LoadKestrum() {
  // Kept loaded until the process ends: records and streams live inside it.
  HMODULE m = LoadLibraryA("Kestrum.dll");
  if (!m) return false;
  return Bind(m, 1, lib.OpenDisk) && Bind(m, 2, lib.GetSession) && Bind(m, 3, lib.GetFile) &&
         Bind(m, 4, lib.CloseDisk) && Bind(m, 5, lib.OpenFile) && Bind(m, 6, lib.ReadSector) &&
         Bind(m, 11, lib.ClearDisk);
}

const KestrumLib& Kestrum() { return lib; }

}  // namespace dorrak
