/*
 * Fills the global function registry, picks out the entries whose function pointer is the shared
 * not-built body, and condenses their names into wrapped counts per family. The registered count
 * reads that same registry, so the names must be collected first, as main does. The summary itself
 * works only from its arguments.
 */
#include "tools/stub_report/stub_summary.h"

#include <algorithm>
#include <map>

#include "runtime/boot/init_functions.h"
#include "runtime/builtins/builtin_families.h"
#include "runtime/script/function_registry.h"

namespace {

// "draw_sprite_ext" and "@@string@@" belong to the families "draw" and "@@string@@".
std::string FamilyOf(const std::string& name) {
  // Searching from index 1 keeps a leading underscore in the family: "_a_b" gives "_a", not an
  // empty string.
  const size_t cut = name.find('_', 1);
  return cut == std::string::npos ? name : name.substr(0, cut);
}

// 1872 -> "1,872", as the README writes counts.
std::string Thousands(int n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // With "1872", three digits remain at i = 1, so the comma goes there; the '-' test stops -187
    // becoming "-,187".
    if (i > 0 && (digits.size() - i) % 3 == 0 && digits[i - 1] != '-') out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace

std::vector<std::string> StubReport_StubbedNames() {
  Function_Reset();
  InitKwLFunctions();
  std::vector<std::string> names;
  for (int32_t i = 0; i < Function_Count(); ++i) {
    const BuiltinFunction* entry = Function_GetEntry(i);
    if (entry->function == &Builtin_NotBuilt) names.emplace_back(entry->name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

int StubReport_RegisteredCount() { return Function_Count(); }

std::string StubReport_Summary(const std::vector<std::string>& names, int registered) {
  if (names.empty()) return "All " + Thousands(registered) + " registered builtins are built.\n";
  // The map's sorted keys keep the family order stable between runs.
  std::map<std::string, int> families;
  for (const std::string& name : names) ++families[FamilyOf(name)];
  std::string text = Thousands(static_cast<int>(names.size())) + " of the " + Thousands(registered) +
                     " registered builtins still say that they are not built yet; by family:\n";
  std::string line;
  for (const auto& [family, count] : families) {
    std::string item = "`" + family + "` " + std::to_string(count);
    // The 2 is the ", " separator; the closing comma or period comes on top of the 88.
    if (!line.empty() && line.size() + item.size() + 2 > 88) {
      text += line + ",\n";
      line.clear();
    }
    line += line.empty() ? item : ", " + item;
  }
  if (!line.empty()) text += line + ".\n";
  return text;
}
