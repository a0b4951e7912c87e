/*
 * Drives a running game by request and answer over one session. Tell sends a request and returns
 * at once, while Ask also waits for the answer, which a Reader then takes apart strictly in order,
 * so even unwanted fields must be read to reach the ones behind them. Attach has to come first,
 * because it fills the tables that turn lines into addresses and ids into names. WaitForStop
 * refreshes the stored stop, whose locals Watch then compiles against.
 */
#include "tools/debugger/debugger.h"

#include <chrono>
#include <set>
#include <thread>

#include "tools/debugger/watch_compiler.h"

namespace orvdbg {

namespace {

constexpr uint32_t kAnswerHeader = 12;
// Stands for "no instance" in an object reference and for "no such map" in the size of a ds_map.
constexpr uint32_t kNone = 0xFFFFFFFFu;
// State flags: the locals of the frame and the record of self.
constexpr uint32_t kStateLocals = 0x10;
constexpr uint32_t kStateSelf = 0x20;
// The fixed words of an instance record before its layer value.
constexpr size_t kInstanceRecordWords = 79;
constexpr auto kPollInterval = std::chrono::milliseconds(10);

// An object reference: an instance id, or all ones and a value.
uint32_t ReadObjectRef(Reader& r) {
  // The value has to be consumed even though it is dropped, or every later read would start in the
  // wrong place.
  const uint32_t id = r.U32();
  if (id == kNone) r.ReadValue();
  return id;
}

}  // namespace

bool Debugger::Attach(const std::string& host, int port) {
  if (!m_session.Connect(host, port, m_timeoutMs)) {
    m_error = m_session.Error();
    return false;
  }
  // The game data must be read before the debug information, which adds line tables only to units
  // that are already known.
  Request data(kGameData);
  const auto gameData = Ask(data);
  if (!gameData || !m_info.ReadGameData(*gameData)) {
    m_error = "the game data could not be read";
    return false;
  }
  Request info(kDebugInformation);
  const auto debugInformation = Ask(info);
  if (!debugInformation || !m_info.ReadDebugInformation(*debugInformation)) {
    m_error = "the debug information could not be read";
    return false;
  }
  return true;
}

bool Debugger::Tell(Request& request) {
  if (!m_session.Send(request.Bytes())) {
    m_error = m_session.Error();
    return false;
  }
  return true;
}

std::optional<std::vector<uint8_t>> Debugger::Ask(Request& request) {
  if (!Tell(request)) return std::nullopt;
  std::vector<uint8_t> answer = m_session.Answer(m_timeoutMs);
  if (answer.empty()) {
    m_error = m_session.Error();
    return std::nullopt;
  }
  return answer;
}

bool Debugger::SendBreakpoint(const std::string& unit, int32_t line, bool set) {
  // Only a line with its own entry in the unit's table has an address. For other lines nothing is
  // sent, and the breakpoint does not slide to the next line.
  const uint64_t address = m_info.LineAddress(unit, line);
  if (address == 0) {
    m_error = unit + " has no code on line " + std::to_string(line);
    return false;
  }
  Request request(kBreakpoints);
  request.U32(1).U64(address).U32(set ? 1 : 0).U32(0);
  return Tell(request);
}

bool Debugger::SetBreakpoint(const std::string& unit, int32_t line) { return SendBreakpoint(unit, line, true); }
bool Debugger::ClearBreakpoint(const std::string& unit, int32_t line) { return SendBreakpoint(unit, line, false); }

bool Debugger::Pause() {
  Request request(kPause);
  return Tell(request);
}

bool Debugger::Resume() {
  Request request(kResume);
  return Tell(request);
}

// Only sends the step. The stored stop still describes the old place until WaitForStop is called.
bool Debugger::Step(StepKind kind) {
  Request request(kStep);
  request.U32(kind);
  return Tell(request);
}

bool Debugger::Restart() {
  Request request(kRestart);
  return Tell(request);
}

bool Debugger::Quit() {
  Request request(kQuit);
  return Tell(request);
}

std::optional<Stop> Debugger::WaitForStop() {
  // The deadline is checked only after an answer that says the game is still running, so at least
  // one poll is made even with a timeout of 0. Each Ask also has the full timeout of its own, so
  // the whole wait can last longer than m_timeoutMs.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_timeoutMs);
  for (;;) {
    Request update(kUpdate);
    // The sequence number is a member, so it keeps counting from one wait to the next.
    update.U32(++m_sequence).U32(0);
    const auto answer = Ask(update);
    if (!answer) return std::nullopt;
    Reader r(*answer);
    r.Skip(kAnswerHeader);
    if (r.U32() == 1) break;
    if (std::chrono::steady_clock::now() > deadline) {
      m_error = "the game did not stop";
      return std::nullopt;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  Request state(kState);
  state.U32(kStateLocals | kStateSelf);
  const auto answer = Ask(state);
  if (!answer || !ReadState(*answer)) {
    if (m_error.empty()) m_error = "the state could not be read";
    return std::nullopt;
  }
  return m_stop;
}

void Debugger::ReadVariables(Reader& r, std::map<std::string, Value>* out) const {
  for (uint32_t n = r.U32(), k = 0; k < n && r.Ok(); ++k) {
    // An id of -1 means that the name follows as text. Any other id is looked up among the names
    // read by Attach.
    const int32_t id = r.S32();
    const std::string name = id == -1 ? r.String() : m_info.VariableName(id);
    (*out)[name] = r.ReadValue();
  }
}

bool Debugger::ReadState(const std::vector<uint8_t>& answer) {
  // The old stop is cleared before anything is checked, so after a failed read LastStop is empty
  // or partly filled.
  m_stop = Stop{};
  Reader r(answer);
  r.Skip(kAnswerHeader);
  if (r.U32() != 1) {
    m_error = "the game is not held";
    return false;
  }
  r.U32();  // memory in use
  r.U64();  // and free
  const uint64_t address = r.U64();
  // All ones means that no code is running. The frame fields are then absent from the answer and
  // must not be read, and the location keeps its default line of -1.
  if (address != ~uint64_t(0)) {
    r.U32();  // the offset in its code
    m_stop.where = m_info.Locate(address);
    m_stop.selfId = ReadObjectRef(r);
    ReadObjectRef(r);
    for (uint32_t n = r.U32(), k = 0; k < n && r.Ok(); ++k) {
      const int32_t id = r.S32();
      m_stop.locals[m_info.VariableName(id)] = r.ReadValue();
    }
    if (r.U32() == 1) {
      // The fixed part is 79 * 4 = 316 bytes. The layer and sequence values after it are read one
      // by one, as their size depends on what they hold.
      r.Skip(kInstanceRecordWords * 4);
      r.ReadValue();  // layer
      r.ReadValue();  // sequence instance
      r.U32();
      r.U32();
      ReadVariables(r, &m_stop.selfVariables);
    }
    r.U32();  // no call stack asked for
  }
  // Each part not asked for still takes up a word, which is read to get to the console text and
  // the error.
  r.U32();  // no globals asked for
  r.String();  // console text
  r.Skip(6 * 4);  // data-structure counts
  r.U32();  // no instance list asked for
  r.U32();  // no render state
  r.U32();  // nor textures
  r.U32();  // and surfaces
  m_stop.error = r.String();
  return r.Ok();
}

std::optional<std::map<std::string, Value>> Debugger::Struct(uint64_t reference) {
  Request request(kStructs);
  request.U32(1).U64(reference);
  const auto answer = Ask(request);
  if (!answer) return std::nullopt;
  Reader r(*answer);
  // Skips 12 + 4 + 8 = 24 bytes to the word that is 1 when the struct was found. Members carry
  // their names as text, so no lookup by id is needed here.
  r.Skip(kAnswerHeader + 4 + 8);
  if (r.U32() != 1) {
    m_error = "no such struct";
    return std::nullopt;
  }
  std::map<std::string, Value> members;
  for (uint32_t n = r.U32(), k = 0; k < n && r.Ok(); ++k) {
    const std::string name = r.String();
    members[name] = r.ReadValue();
  }
  return members;
}

std::optional<std::vector<std::pair<Value, Value>>> Debugger::Map(int32_t index) {
  Request request(kDsContents);
  request.U32(1).U32(kDsMap).U32(uint32_t(index)).U32(0);
  const auto answer = Ask(request);
  if (!answer) return std::nullopt;
  Reader r(*answer);
  r.Skip(kAnswerHeader + 4 + 3 * 4);
  const uint32_t size = r.U32();
  // A missing map is told apart from an empty one, which has size 0 and gives an empty list, not a
  // failure.
  if (size == kNone) {
    m_error = "no such ds_map";
    return std::nullopt;
  }
  std::vector<std::pair<Value, Value>> pairs;
  for (uint32_t n = r.U32(), k = 0; k < n && r.Ok(); ++k) {
    // The key is read in a statement of its own, because C++ does not fix the order in which two
    // reads in one argument list would run.
    Value key = r.ReadValue();
    pairs.emplace_back(key, r.ReadValue());
  }
  return pairs;
}

std::optional<std::map<std::string, Value>> Debugger::Instance(uint32_t id) {
  Request request(kInstances);
  request.U32(1).U32(id);
  const auto answer = Ask(request);
  if (!answer) return std::nullopt;
  Reader r(*answer);
  r.Skip(kAnswerHeader + 4 + 4);
  if (r.U32() != 1) {
    m_error = "no such instance";
    return std::nullopt;
  }
  // This is the same record layout that ReadState reads for self, so a change to one must be made
  // to the other.
  r.Skip(kInstanceRecordWords * 4);
  r.ReadValue();
  r.ReadValue();
  r.U32();
  r.U32();
  std::map<std::string, Value> variables;
  ReadVariables(r, &variables);
  return variables;
}

std::optional<Value> Debugger::Watch(const std::string& expression) {
  std::set<std::string> locals;
  // The names come from the last stop. Before the first WaitForStop the set is empty, and the
  // compiler then knows of no locals.
  for (const auto& [name, value] : m_stop.locals) locals.insert(name);
  CompiledWatch watch;
  if (!CompileWatch(expression, locals, &watch, &m_error)) return std::nullopt;
  Request request(kWatches);
  request.U32(1).U32(1).String(expression).U32(uint32_t(watch.code.size())).Bytes(watch.code);
  request.U32(uint32_t(watch.variables.size()));
  // Each list follows its own count. A variable with two offsets goes out as name, 2, 1, first
  // offset, 1, second offset; a function has no scope words and goes out as name, 2, first offset,
  // second offset.
  for (const CompiledWatch::Link& v : watch.variables) {
    request.String(v.name).U32(uint32_t(v.offsets.size()));
    for (uint32_t offset : v.offsets) request.U32(1).U32(offset);  // instance-variable scope
  }
  request.U32(uint32_t(watch.functions.size()));
  for (const CompiledWatch::Link& f : watch.functions) {
    request.String(f.name).U32(uint32_t(f.offsets.size()));
    for (uint32_t offset : f.offsets) request.U32(offset);
  }
  request.U32(uint32_t(watch.strings.size()));
  for (const std::string& s : watch.strings) request.String(s);
  request.U32(uint32_t(watch.stringOffsets.size()));
  for (uint32_t offset : watch.stringOffsets) request.U32(offset);
  const auto answer = Ask(request);
  if (!answer) return std::nullopt;
  Reader r(*answer);
  r.Skip(kAnswerHeader + 4 + 4);
  Value v = r.ReadValue();
  // Checked before returning, so that an answer cut short does not pass for a value.
  if (!r.Ok()) return std::nullopt;
  return v;
}

bool Debugger::WriteDs(DsKind kind, int32_t index, int32_t position, const Value& value) {
  Request request(kWriteDsValue);
  request.U32(kind).U32(uint32_t(index)).U32(uint32_t(position)).U32(0);
  // The tag tells the game how to read what follows: 1 for a string, 0 for an f64. Every value
  // that is not a string is sent as its number.
  if (value.IsString()) {
    request.U32(1).String(value.text);
  } else {
    request.U32(0).F64(value.number);
  }
  const auto answer = Ask(request);
  if (!answer) return false;
  Reader r(*answer);
  r.Skip(kAnswerHeader);
  if (r.U32() != 1) {
    m_error = "nothing there to write";
    return false;
  }
  return true;
}

}  // namespace orvdbg
