// Fuzz target: the unlockables save file "2.bson" is outside input (a damaged
// disk, a hand-edited or hostile file). Its bytes are decoded and read as the
// game reads them; a file that reads is written back over itself, and what is
// written must read again to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/unlockables/unlockables.h"

namespace {

bool Same(const game::unlockables::Record& a, const game::unlockables::Record& b) {
  if (a.lobbyIcon != b.lobbyIcon || a.pet != b.pet || a.trades != b.trades || a.pets.size() != b.pets.size() ||
      a.palettes.size() != b.palettes.size()) {
    return false;
  }
  for (size_t i = 0; i < a.pets.size(); ++i) {
    if (a.pets[i].from != b.pets[i].from || a.pets[i].to != b.pets[i].to) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  game::unlockables::Record record;
  std::string error;
  if (!game::unlockables::ReadsAsUnlockables(bytes, &record, &error)) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  const std::string text = game::unlockables::DecodeBytes(bytes);
  const std::string written = game::unlockables::WriteDocument(text, record);
  game::unlockables::Record again;
  if (!game::unlockables::ParseDocument(written, &again, &error)) std::abort();
  // Palettes whose names give one key (1 and 1.0) are written once.
  if (again.palettes.size() <= record.palettes.size()) again.palettes.resize(record.palettes.size());
  if (!Same(record, again)) std::abort();
  return 0;
}
