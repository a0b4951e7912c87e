// The builtins that are registered but not built yet (they run the shared
// not-built body), and the summary of them by family that README.md carries.
#pragma once

#include <string>
#include <vector>

// Registers every builtin family as the runner does and returns the names of the
// stubbed builtins, sorted.
std::vector<std::string> StubReport_StubbedNames();

// The number of builtins the registration above registered.
int StubReport_RegisteredCount();

// The README's text for the names: how many of the registered builtins are
// stubbed, then each family (the name's first word) with its count, wrapped.
std::string StubReport_Summary(const std::vector<std::string>& names, int registered);

// The markers around that text in README.md.
inline constexpr const char* kStubReportBegin = "<!-- stubbed builtins: scripts/stubbed-builtins --update -->";
inline constexpr const char* kStubReportEnd = "<!-- end of stubbed builtins -->";
