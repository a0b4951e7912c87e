// What a debugger learns of the game once, when it attaches: the code units
// with the addresses of their bytecode (game-data packet) and their line
// tables (debug-information packet, the side file), and the names of the
// script variables, so that a source line becomes a breakpoint address and a
// stop address becomes a unit and a line again.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvdbg {

struct CodeUnit {
  int32_t index = -1;
  std::string name;
  uint64_t address = 0;                             // of its bytecode; 0 without
  std::vector<std::pair<uint32_t, int32_t>> lines;  // {byte offset, source line}
};

struct Location {
  std::string unit;
  int32_t line = -1;
  uint32_t offset = 0;
};

class GameInfo {
 public:
  // The body of a game-data answer (after its 12-byte header); false when it
  // does not read as one.
  bool ReadGameData(const std::vector<uint8_t>& answer);
  // A debug-information answer (the side file after an 8-byte header).
  bool ReadDebugInformation(const std::vector<uint8_t>& answer);

  const CodeUnit* Unit(const std::string& name) const;
  // The address of the first instruction of a unit's source line; 0 when none.
  uint64_t LineAddress(const std::string& unit, int32_t line) const;
  // Where an address of the code lies.
  Location Locate(uint64_t address) const;
  // The name of a variable id the game-data packet listed ("" when unknown).
  std::string VariableName(int32_t id) const;
  int32_t VariableId(const std::string& name) const;
  // What the link sends as its name limit: ids below it come without names.
  int32_t NameLimit() const { return m_nameLimit; }

 private:
  std::map<int32_t, CodeUnit> m_units;  // by code index
  std::map<int32_t, std::string> m_variables;
  int32_t m_nameLimit = 100000;
};

}  // namespace orvdbg
