// orvolith-debugger: a small debugger for a game started with "-debugger" (or
// "-waitfordebugger"). It attaches to the game's debugger link and reads
// commands, one a line, from standard input:
//
//   break UNIT LINE      clear UNIT LINE      pause      resume      restart
//   wait                 (until the game is held; prints where)
//   step into|over|out   (then waits like "wait")
//   local NAME           self NAME            struct LOCAL        map INDEX
//   instance ID          watch EXPRESSION     setmap INDEX POSITION VALUE
//   quit
//
// Every answer is one line; a failure is a line beginning "error: ". It logs
// in by the game's per-run token, from the file the game left for this user,
// once the game has proved that it holds the token too
// (runtime/debug/debugger_token.h).
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/debugger/debugger.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: orvolith-debugger [--host HOST] --port PORT [--timeout MS] < commands\n");
  return 2;
}

void PrintStop(const orvdbg::Stop& stop) {
  std::printf("stopped at %s:%d\n", stop.where.unit.c_str(), stop.where.line);
  if (!stop.error.empty()) std::printf("error text: %s\n", stop.error.c_str());
}

void PrintMembers(const std::map<std::string, orvdbg::Value>& members) {
  std::string line;
  for (const auto& [name, value] : members) line += (line.empty() ? "" : ", ") + name + " = " + value.Describe();
  std::printf("{%s}\n", line.c_str());
}

// A value typed on the command line: a number, or else a string.
orvdbg::Value Typed(const std::string& text) {
  orvdbg::Value v;
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  if (!text.empty() && end == text.c_str() + text.size()) {
    v.kind = 0;
    v.number = number;
  } else {
    v.kind = 1;
    v.text = text;
  }
  return v;
}

bool Run(orvdbg::Debugger& d, const std::string& line) {
  std::istringstream in(line);
  std::string command;
  in >> command;
  auto fail = [&] {
    std::printf("error: %s\n", d.Error().c_str());
    return true;
  };
  auto waited = [&] {
    const auto stop = d.WaitForStop();
    if (!stop) return fail();
    PrintStop(*stop);
    return true;
  };
  const orvdbg::Stop& stop = d.LastStop();
  if (command.empty()) return true;
  if (command == "break" || command == "clear") {
    std::string unit;
    int line = 0;
    in >> unit >> line;
    if (!(command == "break" ? d.SetBreakpoint(unit, line) : d.ClearBreakpoint(unit, line))) return fail();
    std::printf("%s %s:%d\n", command == "break" ? "breakpoint at" : "cleared", unit.c_str(), line);
  } else if (command == "pause" || command == "resume" || command == "restart") {
    if (!(command == "pause" ? d.Pause() : command == "resume" ? d.Resume() : d.Restart())) return fail();
    std::printf("%s\n", command.c_str());
  } else if (command == "wait") {
    return waited();
  } else if (command == "step") {
    std::string kind;
    in >> kind;
    const orvdbg::StepKind k = kind == "over" ? orvdbg::kStepOver : kind == "out" ? orvdbg::kStepOut : orvdbg::kStepInto;
    if (!d.Step(k)) return fail();
    return waited();
  } else if (command == "local" || command == "self") {
    std::string name;
    in >> name;
    const auto& from = command == "local" ? stop.locals : stop.selfVariables;
    const auto found = from.find(name);
    if (found == from.end()) {
      std::printf("error: no %s named %s\n", command.c_str(), name.c_str());
    } else {
      std::printf("%s = %s\n", name.c_str(), found->second.Describe().c_str());
    }
  } else if (command == "struct") {
    std::string name;
    in >> name;
    const auto found = stop.locals.find(name);
    if (found == stop.locals.end() || !found->second.IsStruct()) {
      std::printf("error: no struct local named %s\n", name.c_str());
      return true;
    }
    const auto members = d.Struct(found->second.reference);
    if (!members) return fail();
    PrintMembers(*members);
  } else if (command == "map") {
    int index = -1;
    in >> index;
    const auto pairs = d.Map(index);
    if (!pairs) return fail();
    std::string text;
    for (const auto& [key, value] : *pairs) text += (text.empty() ? "" : ", ") + key.Describe() + ": " + value.Describe();
    std::printf("{%s}\n", text.c_str());
  } else if (command == "instance") {
    uint32_t id = 0;
    in >> id;
    const auto variables = d.Instance(id);
    if (!variables) return fail();
    PrintMembers(*variables);
  } else if (command == "watch") {
    std::string expression;
    std::getline(in, expression);
    const auto value = d.Watch(expression);
    if (!value) return fail();
    std::printf("%s\n", value->Describe().c_str());
  } else if (command == "setmap") {
    int index = -1, position = -1;
    std::string value;
    in >> index >> position >> value;
    if (!d.WriteDs(orvdbg::kDsMap, index, position, Typed(value))) return fail();
    std::printf("written\n");
  } else if (command == "quit") {
    if (!d.Quit()) return fail();
    std::printf("quit\n");
    return false;
  } else {
    std::printf("error: unknown command %s\n", command.c_str());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string host = "127.0.0.1";
  int port = -1;
  int timeout = 10000;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--host" && i + 1 < argc) {
      host = argv[++i];
    } else if (a == "--port" && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else if (a == "--timeout" && i + 1 < argc) {
      timeout = std::atoi(argv[++i]);
    } else {
      return Usage();
    }
  }
  if (port <= 0) return Usage();
  orvdbg::Debugger debugger(timeout);
  if (!debugger.Attach(host, port)) {
    std::fprintf(stderr, "orvolith-debugger: %s\n", debugger.Error().c_str());
    return 1;
  }
  std::printf("attached to %s:%d\n", host.c_str(), port);
  std::fflush(stdout);
  for (std::string line; std::getline(std::cin, line);) {
    const bool more = Run(debugger, line);
    std::fflush(stdout);
    if (!more) break;
  }
  return 0;
}
