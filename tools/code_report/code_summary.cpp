/*
 * Collects name-and-written pairs from the linked script table and turns such pairs into the
 * README's wrapped prose. The two public functions meet only in the CodeRowState list, so the
 * summary depends on nothing but the pairs it is given. It parses each name to learn the row's
 * kind, counts the row both in the total and under its kind, and notes for each object which
 * events are still missing. The text is put together only after all rows are counted.
 */
#include "tools/code_report/code_summary.h"

#include <map>
#include <sstream>

#include "game/catalogue/code_table.h"
#include "game/link/game_script_table.h"

namespace {

using orvgame::CodeKind;

// 1762 -> "1,762", as the README writes counts.
std::string Thousands(int n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits left are a multiple of three: in "1762" that is
    // at i = 1, with three left. The test on i keeps "762" from becoming ",762".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

struct Tally {
  int written = 0, rows = 0;
  void Add(bool w) { written += w, ++rows; }
  std::string Of() const { return Thousands(written) + " of " + Thousands(rows); }
};

// A paragraph wrapped at 88 columns, between words.
std::string Wrap(const std::string& paragraph) {
  std::string text, line;
  std::istringstream words(paragraph);
  for (std::string word; words >> word;) {
    // The 1 is the joining space: a line of 80 takes a word of 7 (88 in all), but a word of 8
    // starts a new line. A word longer than 88 is never cut and stands on a line of its own.
    if (!line.empty() && line.size() + 1 + word.size() > 88) {
      text += line + "\n";
      line.clear();
    }
    line += line.empty() ? word : " " + word;
  }
  return text + line + "\n";
}

// "Draw 64", "Collision obj_solid_parent": an event as its row names it.
std::string EventOf(const orvgame::CodeRow& row) {
  const std::string type = orvgame::EventTypeName(row.event_type);
  // A negative number marks an event that is named by text instead, such as the other object of a
  // collision.
  return type + " " + (row.event_number < 0 ? row.other : std::to_string(row.event_number));
}

}  // namespace

std::vector<CodeRowState> CodeReport_GameRows() {
  std::vector<CodeRowState> rows;
  for (int32_t i = 0; i < g_GameScriptCount; ++i)
    // A load fills the rows without a function with the not-built stub.
    rows.push_back({g_GameScriptTable[i].name,
                    g_GameScriptTable[i].function != nullptr && !ScriptRow_IsStub(&g_GameScriptTable[i])});
  return rows;
}

std::string CodeReport_Summary(const std::vector<CodeRowState>& rows) {
  Tally all, globals, scripts, events, reserved, rooms, instances;
  // Per object: the events not written, and whether any is.
  std::map<std::string, std::pair<bool, std::vector<std::string>>> objects;
  for (const CodeRowState& r : rows) {
    orvgame::CodeRow row;
    std::string error;
    // A row whose name does not parse is left out of every count, the total included, and its
    // error text is dropped.
    if (!orvgame::ParseCodeRowName(r.name, row, error)) continue;
    all.Add(r.written);
    switch (row.kind) {
      case CodeKind::GlobalScript: globals.Add(r.written); break;
      case CodeKind::Script: scripts.Add(r.written); break;
      case CodeKind::UnplacedEvent: reserved.Add(r.written); break;
      case CodeKind::RoomCreate: rooms.Add(r.written); break;
      case CodeKind::InstancePreCreate:
      case CodeKind::InstanceCreate: instances.Add(r.written); break;
      case CodeKind::ObjectEvent: {
        events.Add(r.written);
        // The first event of an object creates its entry as {false, empty}. The map sorts the
        // objects by name, while the missing events keep row order.
        auto& [any, missing] = objects[row.owner];
        any = any || r.written;
        if (!r.written) missing.push_back(EventOf(row));
        break;
      }
    }
  }
  std::string text = Wrap(Thousands(all.written) + " of the " + Thousands(all.rows) +
                          " rows of the game's script table run the game's own code, the others the not-built"
                          " stub; by kind: global scripts " + globals.Of() + ", scripts " + scripts.Of() +
                          ", object events " + events.Of() + " (reserved rows " + reserved.Of() +
                          "), room creation code " + rooms.Of() + ", instance code " + instances.Of() + ".");
  std::string partly;
  for (const auto& [object, state] : objects) {
    const auto& [any, missing] = state;
    // Objects with no event written are passed over, as are those with none missing.
    if (!any || missing.empty()) continue;
    partly += std::string(partly.empty() ? " " : ", ") + "`" + object + "` (";
    for (size_t i = 0; i < missing.size(); ++i) partly += (i > 0 ? ", " : "") + missing[i];
    partly += ")";
  }
  if (!partly.empty()) text += Wrap("Objects with some events written lack these:" + partly + ".");
  return text;
}
