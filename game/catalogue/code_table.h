// The game's compiled script table (game/data/code.tsv): one row per code unit, the row
// index being the code index. Every record that names code is derived from this one
// table: the data file's CODE, SCPT, GLOB, object events, room and instance code, and
// the executable's link table, so row indices cannot drift between them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "game/catalogue/tsv.h"

namespace orvgame {

enum class CodeKind {
  GlobalScript,    // kwl_GlobalScript_<file>: top-level code of a script file (GLOB)
  Script,          // kwl_Script_<name>: a script function (SCPT)
  ObjectEvent,     // kwl_Object_<object>_<Event>_<number> or ..._Collision_<object>
  UnplacedEvent,   // kwl_Object_unplaced_<k>: an object event not attached to an object yet
  RoomCreate,      // kwl_Room_<room>_Create
  InstancePreCreate,  // kwl_RoomCC_<room>_<n>_PreCreate
  InstanceCreate,     // kwl_RoomCC_<room>_<n>_Create
};

struct CodeRow {
  int row = 0;
  std::string name;
  std::string source;
  CodeKind kind = CodeKind::Script;
  std::string owner;        // object or room name
  int event_type = -1;      // gamedata::EventType
  int event_number = -1;    // -1 for a collision (see other)
  std::string other;        // collision: the other object's name
  int instance = -1;        // instance code: n
  bool constructor = false; // script: a struct constructor
};

// Splits a row name into its parts; false with a reason when it follows no form.
bool ParseCodeRowName(const std::string& name, CodeRow& out, std::string& error);
// Event type number for its name ("Create", "Step", ...); -1 when unknown.
int EventTypeFromName(const std::string& name);
const char* EventTypeName(int type);
// The identifier form of a row name ('@' written "_40_").
std::string CodeRowIdentifier(const std::string& name);

struct CodeTable {
  std::vector<CodeRow> rows;
  std::map<std::string, int> by_name;

  int Find(const std::string& name) const;  // -1 when absent
};

// Reads the table; rows must be numbered 0..n-1 in order, names unique and well formed.
CodeTable LoadCodeTable(const TsvTable& table);

}  // namespace orvgame
