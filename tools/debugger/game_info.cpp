/*
 * Builds the debugger's picture of the game's code from two answers and then searches it in both
 * directions, from line to address and from address to line. ReadGameData creates the units and
 * gives them names and addresses; ReadDebugInformation must run after it, since it adds line
 * tables only to units that exist. The game data has its sections in a fixed order and is read
 * field by field, so a field that is not kept is still read for the sake of the next. The lookups
 * scan the maps and change nothing.
 */
#include "tools/debugger/game_info.h"

#include <algorithm>

#include "tools/debugger/protocol.h"

namespace orvdbg {

namespace {

// Puts the first character in the highest byte, so Tag('C', 'O', 'D', 'E') is 0x434F4445. The
// casts to uint8_t keep a negative char from spreading its sign bits over the others.
constexpr uint32_t Tag(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint8_t(d);
}
constexpr uint32_t kNoCode = 0xFFFFFFFFu;
constexpr int32_t kEventTypes = 15;

}  // namespace

bool GameInfo::ReadGameData(const std::vector<uint8_t>& answer) {
  // Reads from the first byte of the answer, header included. On failure, whatever was stored up
  // to that point stays.
  Reader r(answer);
  if (r.U32() != kMagic) return false;
  r.U32();
  if (r.U32() != kGameData) return false;
  if (r.U32() != Tag('V', 'E', 'R', '_')) return false;
  r.U32();
  r.U32();
  if (r.U32() != Tag('C', 'O', 'D', 'E')) return false;
  for (uint32_t n = r.U32(), k = 0; k < n && r.Ok(); ++k) {
    const int32_t index = r.S32();
    m_units[index].index = index;
    m_units[index].name = r.String();
  }
  auto address = [&](uint32_t index, uint64_t at) {
    // Indexes that the CODE section did not list are ignored; without the check, operator[] would
    // create a unit with no name.
    if (m_units.count(int32_t(index))) m_units[int32_t(index)].address = at;
  };
  if (r.U32() != Tag('O', 'B', 'J', '_')) return false;
  for (uint32_t n = r.U32(), k = 0; k < n && r.Ok(); ++k) {
    r.Skip(6 * 4);
    r.String();
    // Every object has one event list per type, empty or not, so the number of types must match
    // what the game sends.
    for (int32_t type = 0; type < kEventTypes; ++type) {
      for (uint32_t events = r.U32(), e = 0; e < events && r.Ok(); ++e) {
        r.U32();
        const uint32_t index = r.U32();
        address(index, r.U64());
        r.String();
      }
    }
  }
  if (r.U32() != Tag('S', 'C', 'R', 'T')) return false;
  for (uint32_t n = r.U32(), k = 0; k < n && r.Ok(); ++k) {
    const uint32_t index = r.U32();
    // Without code the two u64 fields are absent, but the name follows either way.
    if (index != kNoCode) {
      address(index, r.U64());
      r.U64();
    }
    r.String();
  }
  if (r.U32() != Tag('F', 'U', 'N', 'C')) return false;
  for (uint32_t n = r.U32(), k = 0; k < n && r.Ok(); ++k) r.String();
  const uint32_t names = r.U32();
  // Starting at 99999 keeps the limit from falling below its default of 100000. A highest id of
  // 100250 gives 100251.
  int32_t highest = 99999;
  for (uint32_t k = 0; k < names && r.Ok(); ++k) {
    const int32_t id = r.S32();
    m_variables[id] = r.String();
    highest = std::max(highest, id);
  }
  m_nameLimit = highest + 1;
  // Room, instance, UI-layer instance and time-line code: addresses too.
  if (r.U32() != Tag('C', 'C', 'O', 'D')) return false;
  for (uint32_t n = r.U32(), k = 0; k < n && r.Ok(); ++k) {
    r.String();
    const uint32_t index = r.U32();
    if (index != kNoCode) address(index, r.U64());
    for (uint32_t instances = r.U32(), i = 0; i < instances && r.Ok(); ++i) {
      const uint32_t code = r.U32();
      address(code, r.U64());
      r.String();
      r.U32();
    }
  }
  if (r.U32() != Tag('U', 'I', 'C', 'C')) return false;
  for (uint32_t n = r.U32(), k = 0; k < n && r.Ok(); ++k) {
    const uint32_t code = r.U32();
    address(code, r.U64());
    r.String();
    r.U32();
  }
  if (r.U32() != Tag('T', 'M', 'L', 'N')) return false;
  for (uint32_t n = r.U32(), k = 0; k < n && r.Ok(); ++k) {
    r.String();
    for (uint32_t moments = r.U32(), m = 0; m < moments && r.Ok(); ++m) {
      r.U32();
      const uint32_t code = r.U32();
      address(code, r.U64());
    }
  }
  return r.Ok();
}

bool GameInfo::ReadDebugInformation(const std::vector<uint8_t>& answer) {
  Reader r(answer);
  if (r.U32() != kMagic) return false;
  r.U32();
  // Counts as success: the units then simply have no lines, and no breakpoint can be set by line.
  if (answer.size() <= 12) return true;  // no side file
  // Entry offsets in the DBGI chunk count from here, not from the start of the chunk.
  const size_t fileStart = r.Position();
  // A FORM container: the tag and its length, then chunks of a four-character
  // tag (its bytes in order), a u32 length and the data.
  if (std::string(reinterpret_cast<const char*>(answer.data() + fileStart), 4) != "FORM") return false;
  size_t at = fileStart + 8;
  while (at + 8 <= answer.size()) {
    const std::string tag(reinterpret_cast<const char*>(answer.data() + at), 4);
    Reader head(answer.data() + at + 4, 4);
    const uint32_t length = head.U32();
    const size_t data = at + 8;
    if (data + length > answer.size()) return false;
    if (tag == "DBGI") {
      Reader d(answer.data() + data, length);
      const uint32_t units = d.U32();
      // Each unit takes four bytes, so a chunk of 400 bytes cannot hold more than 100. Checking
      // first keeps a broken count from causing a huge allocation; the entries below are held to
      // the same bound.
      if (units > length / 4) return false;
      std::vector<uint32_t> entryOf(units);
      for (uint32_t& e : entryOf) e = d.U32();
      const uint32_t entries = d.U32();
      if (entries > length / 4) return false;
      std::vector<uint32_t> offsets(entries);
      for (uint32_t& o : offsets) o = d.U32();
      if (!d.Ok()) return false;
      // The lookup has two steps: the unit index gives an entry number, and that gives the entry's
      // offset in the file. Units without a valid entry are skipped and do not fail the read.
      for (size_t index = 0; index < entryOf.size(); ++index) {
        if (entryOf[index] >= offsets.size() || !m_units.count(int32_t(index))) continue;
        const size_t entry = fileStart + offsets[entryOf[index]];
        if (entry + 4 > answer.size()) continue;
        Reader e(answer.data() + entry, answer.size() - entry);
        const uint32_t words = e.U32();
        auto& lines = m_units[int32_t(index)].lines;
        // The count is in u32 words, two to a pair, so 6 words make three pairs and an odd last
        // word is ignored.
        for (uint32_t w = 0; w + 1 < words && e.Ok(); w += 2) {
          const uint32_t offset = e.U32();
          lines.emplace_back(offset, e.S32());
        }
      }
    }
    at = data + length;
  }
  return true;
}

const CodeUnit* GameInfo::Unit(const std::string& name) const {
  // If two units share a name, the one with the lowest index is found. The pointer leads into
  // m_units and lives no longer than this object.
  for (const auto& [index, unit] : m_units) {
    if (unit.name == name) return &unit;
  }
  return nullptr;
}

uint64_t GameInfo::LineAddress(const std::string& name, int32_t line) const {
  const CodeUnit* unit = Unit(name);
  if (unit == nullptr || unit->address == 0) return 0;
  for (const auto& [offset, l] : unit->lines) {
    if (l == line) return unit->address + offset;
  }
  return 0;
}

Location GameInfo::Locate(uint64_t address) const {
  Location where;
  const CodeUnit* best = nullptr;
  // Picks the unit with the highest start that is not past the address. Unit lengths are not
  // known, so an address far beyond the last unit still counts as part of it.
  for (const auto& [index, unit] : m_units) {
    if (unit.address == 0 || unit.address > address) continue;
    if (best == nullptr || unit.address > best->address) best = &unit;
  }
  if (best == nullptr) return where;
  where.unit = best->name;
  where.offset = uint32_t(address - best->address);
  for (const auto& [offset, line] : best->lines) {
    if (offset <= where.offset) where.line = line;
  }
  return where;
}

std::string GameInfo::VariableName(int32_t id) const {
  const auto found = m_variables.find(id);
  return found != m_variables.end() ? found->second : std::string();
}

int32_t GameInfo::VariableId(const std::string& name) const {
  // Searches by name through a map keyed by id, so the lowest id wins if a name occurs twice.
  for (const auto& [id, n] : m_variables) {
    if (n == name) return id;
  }
  return -1;
}

}  // namespace orvdbg
