// A small debugger over the link: it attaches to a running game, sets
// breakpoints on source lines, waits for the game to stop, steps into, over
// and out, reads locals, the instance variables of self, structs and data
// structures, evaluates watches, writes values into data structures and lets
// the game run on.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/debugger/game_info.h"
#include "tools/debugger/protocol.h"
#include "tools/debugger/session.h"

namespace orvdbg {

// Where the game stands while it is held, and what it holds there.
struct Stop {
  Location where;
  uint32_t selfId = 0xFFFFFFFFu;  // the instance running the code; all ones for no instance
  std::map<std::string, Value> locals;
  std::map<std::string, Value> selfVariables;
  std::string error;  // the script error that held the game, if one did
};

class Debugger {
 public:
  explicit Debugger(int timeoutMs = 10000) : m_timeoutMs(timeoutMs) {}

  // Connects and reads the game's code units, names and line tables.
  bool Attach(const std::string& host, int port);
  const GameInfo& Info() const { return m_info; }
  const std::string& Error() const { return m_error; }

  bool SetBreakpoint(const std::string& unit, int32_t line);
  bool ClearBreakpoint(const std::string& unit, int32_t line);
  bool Pause();
  bool Resume();
  bool Step(StepKind kind);
  bool Restart();
  // Polls the game until it is held, then reads where it stands.
  std::optional<Stop> WaitForStop();
  const Stop& LastStop() const { return m_stop; }

  // The members of a struct (by the reference a value carried).
  std::optional<std::map<std::string, Value>> Struct(uint64_t reference);
  // The pairs of a ds_map, as many as one page holds.
  std::optional<std::vector<std::pair<Value, Value>>> Map(int32_t index);
  // Instance variables of an instance by id.
  std::optional<std::map<std::string, Value>> Instance(uint32_t id);
  // The value of an expression where the game stands.
  std::optional<Value> Watch(const std::string& expression);
  // Writes a number or a string at a place of a data structure.
  bool WriteDs(DsKind kind, int32_t index, int32_t position, const Value& value);
  bool Quit();

 private:
  std::optional<std::vector<uint8_t>> Ask(Request& request);
  bool Tell(Request& request);
  bool SendBreakpoint(const std::string& unit, int32_t line, bool set);
  void ReadVariables(Reader& r, std::map<std::string, Value>* out) const;
  bool ReadState(const std::vector<uint8_t>& answer);

  Session m_session;
  GameInfo m_info;
  Stop m_stop;
  std::string m_error;
  int m_timeoutMs;
  uint32_t m_sequence = 0;
};

}  // namespace orvdbg
