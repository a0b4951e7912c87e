// Which rows of the game's script table run the game's own code and which the
// not-built stub, and the summary of them by kind that README.md carries.
#pragma once

#include <string>
#include <vector>

struct CodeRowState {
  std::string name;  // as the script table names the row
  bool written;      // the game defines its function
};

// The rows of the game's link table, in row order.
std::vector<CodeRowState> CodeReport_GameRows();

// The README's text for the rows: how many run the game's own code, by kind
// (global scripts, scripts, object events and the reserved rows, room code,
// instance code), then the objects with some events written and some not, each
// with the events still to write.
std::string CodeReport_Summary(const std::vector<CodeRowState>& rows);

// The markers around that text in README.md.
inline constexpr const char* kCodeReportBegin = "<!-- game code rows: scripts/game-code-rows --update -->";
inline constexpr const char* kCodeReportEnd = "<!-- end of game code rows -->";
