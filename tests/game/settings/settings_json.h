// A settings file's JSON for tests: the record the game writes, with members
// changed or left out.
#pragma once

#include <map>
#include <string>

namespace gametest {

// A settings record as JSON: every member the game writes, each replaced by
// `changes` (the raw JSON value) or left out when the change is empty.
inline std::string RecordJson(const std::map<std::string, std::string>& changes = {}) {
  const std::pair<const char*, const char*> members[] = {
      {"screenMode", "0.0"},  {"nickname", "\"bob\""}, {"ip", "\"localhost\""}, {"showFps", "false"},
      {"showPing", "true"},   {"left", "37.0"},        {"right", "39.0"},        {"up", "38.0"},
      {"down", "40.0"},       {"a", "90.0"},           {"b", "88.0"},            {"c", "67.0"},
      {"em1", "65.0"},        {"em2", "83.0"},         {"em3", "68.0"},          {"hide", "162.0"},
      {"plist", "9.0"},       {"idle", "87.0"},
      {"gampadTouch", R"({"xx":68.0,"yy":187.0,"scale":1.0,"opacity":0.6})"},
      {"zTouch", R"({"xx":378.0,"yy":221.0,"scale":1.0,"opacity":0.6})"},
      {"xTouch", R"({"xx":416.0,"yy":177.0,"scale":1.0,"opacity":0.6})"},
      {"cTouch", R"({"xx":452.0,"yy":221.0,"scale":1.0,"opacity":0.6})"},
      {"aTouch", R"({"xx":466.0,"yy":48.0,"scale":1.0,"opacity":0.6})"},
      {"sTouch", R"({"xx":466.0,"yy":80.0,"scale":1.0,"opacity":0.6})"},
      {"dTouch", R"({"xx":466.0,"yy":112.0,"scale":1.0,"opacity":0.6})"},
      {"wTouch", R"({"xx":466.0,"yy":144.0,"scale":1.0,"opacity":0.6})"},
      {"gTouch", R"({"xx":23.0,"yy":81.0,"scale":1.0,"opacity":0.6})"},
  };
  std::map<std::string, std::string> all;
  for (const auto& [name, value] : members) all[name] = value;
  for (const auto& [name, value] : changes) all[name] = value;
  std::string json = "{\n";
  bool first = true;
  for (const auto& [name, value] : all) {
    if (value.empty()) continue;
    json += (first ? "  \"" : ",\n  \"") + name + "\":" + value;
    first = false;
  }
  return json + "\n}";
}

}  // namespace gametest
