// Lists the rows of the game's script table whose code is not written yet, one
// per line, or with --readme the summary README.md carries between its markers.
#include <cstdio>
#include <cstring>

#include "tools/code_report/code_summary.h"

int main(int argc, char** argv) {
  const bool readme = argc > 1 && std::strcmp(argv[1], "--readme") == 0;
  if (argc > 2 || (argc == 2 && !readme)) {
    std::fprintf(stderr, "usage: %s [--readme]\n", argv[0]);
    return 2;
  }
  const std::vector<CodeRowState> rows = CodeReport_GameRows();
  if (readme) {
    std::printf("%s\n%s%s\n", kCodeReportBegin, CodeReport_Summary(rows).c_str(), kCodeReportEnd);
  } else {
    for (const CodeRowState& row : rows)
      if (!row.written) std::printf("%s\n", row.name.c_str());
  }
  return 0;
}
