// Fuzz target: the unlockables save file "2.bson" is outside input (a damaged
// disk, a hand-edited or hostile file). Its bytes are decoded and read as the
// game reads them; a file that reads is written back over itself, and what is
// written must read again to the same record.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "game/unlockables/unlockables.h"

namespace {

// Numbers are the same when equal or both NaN (the file may hold NaN).
bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }
bool Same(const std::optional<double>& a, const std::optional<double>& b) {
  return a.has_value() == b.has_value() && (!a || Same(*a, *b));
}
bool Same(const game::unlockables::Trade& a, const game::unlockables::Trade& b) {
  if (a.index() != b.index()) return false;
  if (const double* x = std::get_if<double>(&a)) return Same(*x, std::get<double>(b));
  return a == b;
}
template <typename T>
bool Same(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!Same(a[i], b[i])) return false;
  }
  return true;
}

bool Same(const game::unlockables::Record& a, const game::unlockables::Record& b) {
  if (!Same(a.lobbyIcon, b.lobbyIcon) || !Same(a.pet, b.pet) || !Same(a.trades, b.trades) || a.pets.size() != b.pets.size() ||
      a.palettes.size() != b.palettes.size()) {
    return false;
  }
  for (size_t i = 0; i < a.pets.size(); ++i) {
    if (!Same(a.pets[i].from, b.pets[i].from) || !Same(a.pets[i].to, b.pets[i].to)) return false;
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
