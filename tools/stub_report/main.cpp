// Lists the builtins that are registered but not built yet, one per line, or with
// --readme the summary README.md carries between its markers.
#include <cstdio>
#include <cstring>

#include "tools/stub_report/stub_summary.h"

int main(int argc, char** argv) {
  const bool readme = argc > 1 && std::strcmp(argv[1], "--readme") == 0;
  if (argc > 2 || (argc == 2 && !readme)) {
    std::fprintf(stderr, "usage: %s [--readme]\n", argv[0]);
    return 2;
  }
  const std::vector<std::string> names = StubReport_StubbedNames();
  if (readme) {
    std::printf("%s\n%s%s\n", kStubReportBegin, StubReport_Summary(names, StubReport_RegisteredCount()).c_str(),
                kStubReportEnd);
  } else {
    for (const std::string& name : names) std::printf("%s\n", name.c_str());
  }
  return 0;
}
