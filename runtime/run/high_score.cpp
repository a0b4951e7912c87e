/*
 * Keeps the score table in memory and moves it to and from a small binary file. The image is
 * "HISC", a total length, then for each place a name length, the name padded to a multiple of four
 * and the score, with numbers stored low byte first. Adding a score sets the changed mark, and
 * saving writes only while that mark is set. Loading overwrites the current table place by place,
 * so earlier contents remain wherever reading stops early.
 */
#include "runtime/run/high_score.h"

#include <cstring>
#include <vector>

#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"

namespace {

struct Place {
  std::string name;
  int32_t score = 0;
};

Place s_places[kHighScorePlaces];
bool s_changed = false;

constexpr const char* kDefaultName = "<nobody>";
constexpr uint32_t kMaxNameLength = 256;
constexpr uint8_t kPadByte = 0xF0;

// HighScore_Name returns a reference, so a place out of range needs a string that outlives the
// call.
const std::string kNoName;

uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
// Rounds up to a multiple of four: 5 gives 8, and 8 stays 8.
uint32_t Padded(uint32_t n) { return (n + 3u) & ~3u; }

// The entries of a "HISC" image of `size` bytes, place 1 first. An entry whose
// name is too long or that runs past the end stops the reading.
void ReadEntries(const uint8_t* bytes, size_t size) {
  size_t at = 8;
  for (Place& place : s_places) {
    if (size - at < 4) return;
    const uint32_t length = ReadU32(bytes + at);
    // The cap is tested before Padded adds 3, so a huge length cannot wrap round to a small one
    // and pass the size test. The final 4 is the score after the name.
    if (length > kMaxNameLength || size - at - 4 < size_t(Padded(length)) + 4) return;
    at += 4;
    place.name.assign(reinterpret_cast<const char*>(bytes + at), length);
    at += Padded(length);
    place.score = int32_t(ReadU32(bytes + at));
    at += 4;
  }
}

}  // namespace

void HighScore_Clear() {
  for (Place& place : s_places) place = Place{kDefaultName, 0};
}

bool HighScore_Add(const char* name, int32_t score) {
  int32_t index = 0;
  while (index < kHighScorePlaces && s_places[index].score >= score) ++index;
  if (index == kHighScorePlaces) return false;
  // Runs from the bottom up so that each place is moved on before it is overwritten.
  for (int32_t i = kHighScorePlaces - 1; i > index; --i) s_places[i] = std::move(s_places[i - 1]);
  s_places[index] = Place{name != nullptr ? name : "", score};
  s_changed = true;
  return true;
}

int32_t HighScore_Value(int32_t place) {
  return place >= 1 && place <= kHighScorePlaces ? s_places[place - 1].score : 0;
}
const std::string& HighScore_Name(int32_t place) {
  return place >= 1 && place <= kHighScorePlaces ? s_places[place - 1].name : kNoName;
}

void HighScore_Load() {
  s_changed = false;
  size_t size = 0;
  char* data = LoadSave_SaveFileExists(kHighScoreFile) ? LoadSave_ReadSaveFile(kHighScoreFile, &size) : nullptr;
  if (data == nullptr) return;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
  // A file shorter than the length it claims was cut off: none of it is used.
  if (size >= 8 && std::memcmp(bytes, "HISC", 4) == 0 && ReadU32(bytes + 4) <= size) ReadEntries(bytes, size);
  MemoryManager::Free(data);
}

void HighScore_Save() {
  if (!s_changed) return;
  s_changed = false;
  std::vector<uint8_t> out = {'H', 'I', 'S', 'C'};
  // Holds the place of the total length, which is filled in once all entries are written.
  PutU32(out, 0);
  for (const Place& place : s_places) {
    const uint32_t length = uint32_t(place.name.size());
    PutU32(out, length);
    out.insert(out.end(), place.name.begin(), place.name.end());
    out.insert(out.end(), Padded(length) - length, kPadByte);
    PutU32(out, uint32_t(place.score));
  }
  const uint32_t total = uint32_t(out.size());
  for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(total >> (8 * i));
  LoadSave_WriteSaveFile(kHighScoreFile, out.data(), out.size());
}

bool HighScore_Changed() { return s_changed; }

void HighScore_ResetNames() { HighScore_Clear(); }
