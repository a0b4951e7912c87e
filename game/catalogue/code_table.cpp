/*
 * Turns the rows of a TSV table into typed code records that can be looked up by name. The loader
 * checks that each row's number equals its position, has the name parsed, then enters the record
 * in the name map and the vector; the map's value is the index into that vector. The parser tries
 * the name forms in turn and fills only the fields that the matching form has.
 */
#include "game/catalogue/code_table.h"

#include <cctype>

#include "runtime/platform/gamedata/layout.h"

namespace orvgame {

namespace {

struct EventName {
  const char* name;
  int type;
};
// Searched linearly in both directions by exact, case-sensitive match. An event word must hold no
// underscore, because the parser cuts it out between the last two underscores of a row name.
constexpr EventName kEventNames[] = {
    {"Create", gamedata::EV_CREATE},       {"Destroy", gamedata::EV_DESTROY},
    {"Alarm", gamedata::EV_ALARM},         {"Step", gamedata::EV_STEP},
    {"Collision", gamedata::EV_COLLISION}, {"Keyboard", gamedata::EV_KEYBOARD},
    {"Mouse", gamedata::EV_MOUSE},         {"Other", gamedata::EV_OTHER},
    {"Draw", gamedata::EV_DRAW},           {"KeyPress", gamedata::EV_KEYPRESS},
    {"KeyRelease", gamedata::EV_KEYRELEASE}, {"CleanUp", gamedata::EV_CLEANUP},
    {"Gesture", gamedata::EV_GESTURE},     {"PreCreate", gamedata::EV_PRECREATE},
};

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }
bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
// The limit of nine digits keeps the later std::stoi within a 32-bit int: the largest value is
// 999999999. Empty text fails too, so a name ending in a bare underscore has no number.
bool AllDigits(const std::string& s) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}
bool IsName(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '@') return false;
  return true;
}

}  // namespace

int EventTypeFromName(const std::string& name) {
  for (const EventName& e : kEventNames)
    if (name == e.name) return e.type;
  return -1;
}

const char* EventTypeName(int type) {
  for (const EventName& e : kEventNames)
    if (type == e.type) return e.name;
  return "?";
}

std::string CodeRowIdentifier(const std::string& name) {
  std::string out;
  for (char c : name) {
    if (c == '@') out += "_40_";
    else out += c;
  }
  return out;
}

// Pass a fresh CodeRow: fields outside the matched form keep their old values, and on failure
// `out` may already be partly filled.
bool ParseCodeRowName(const std::string& name, CodeRow& out, std::string& error) {
  out.name = name;
  if (!IsName(name)) {
    error = "\"" + name + "\" holds characters a row name cannot hold";
    return false;
  }
  if (StartsWith(name, "kwl_GlobalScript_") && name.size() > 17) {
    out.kind = CodeKind::GlobalScript;
    return true;
  }
  if (StartsWith(name, "kwl_Script_") && name.size() > 11) {
    out.kind = CodeKind::Script;
    out.constructor = StartsWith(name, "kwl_Script____struct___");
    return true;
  }
  // The two lengths, 9 and 7, add up to the 16 that must be exceeded, so the room name is never
  // empty: kwl_Room_rm_a_Create gives rm_a.
  if (StartsWith(name, "kwl_Room_") && EndsWith(name, "_Create") && name.size() > 16) {
    out.kind = CodeKind::RoomCreate;
    out.owner = name.substr(9, name.size() - 9 - 7);
    return true;
  }
  if (StartsWith(name, "kwl_RoomCC_")) {
    std::string rest = name.substr(11);
    bool pre = EndsWith(rest, "_PreCreate");
    if (!pre && !EndsWith(rest, "_Create")) {
      error = "\"" + name + "\": instance code ends neither in _PreCreate nor in _Create";
      return false;
    }
    rest.resize(rest.size() - (pre ? 10 : 7));
    // The room may hold underscores itself, so the last one splits off the number: rm_a_12 gives
    // room rm_a, instance 12.
    size_t cut = rest.rfind('_');
    if (cut == std::string::npos || cut == 0 || !AllDigits(rest.substr(cut + 1))) {
      error = "\"" + name + "\": instance code without a room and instance number";
      return false;
    }
    out.kind = pre ? CodeKind::InstancePreCreate : CodeKind::InstanceCreate;
    out.owner = rest.substr(0, cut);
    out.instance = std::stoi(rest.substr(cut + 1));
    return true;
  }
  // Must come before the general object form, which would reject unplaced_5 for lack of an event
  // word. An object named unplaced still works, since Create_0 is not all digits.
  if (StartsWith(name, "kwl_Object_unplaced_") && AllDigits(name.substr(20))) {
    out.kind = CodeKind::UnplacedEvent;
    return true;
  }
  if (StartsWith(name, "kwl_Object_")) {
    std::string rest = name.substr(11);
    size_t collision = rest.find("_Collision_");
    if (collision != std::string::npos && collision > 0) {
      out.kind = CodeKind::ObjectEvent;
      out.owner = rest.substr(0, collision);
      out.event_type = gamedata::EV_COLLISION;
      out.other = rest.substr(collision + 11);
      // An empty other name drops through to the error below.
      if (!out.other.empty()) return true;
    } else {
      size_t cut_number = rest.rfind('_');
      if (cut_number != std::string::npos && cut_number > 0 && AllDigits(rest.substr(cut_number + 1))) {
        // Reads from the right, so the object name may hold underscores: obj_a_Step_2 is cut at 10
        // and then 5, giving obj_a, Step and 2.
        size_t cut_event = rest.rfind('_', cut_number - 1);
        if (cut_event != std::string::npos && cut_event > 0) {
          int type = EventTypeFromName(rest.substr(cut_event + 1, cut_number - cut_event - 1));
          if (type >= 0 && type != gamedata::EV_COLLISION) {
            out.kind = CodeKind::ObjectEvent;
            out.owner = rest.substr(0, cut_event);
            out.event_type = type;
            out.event_number = std::stoi(rest.substr(cut_number + 1));
            return true;
          }
        }
      }
    }
    error = "\"" + name + "\": object event without an object, event and number";
    return false;
  }
  error = "\"" + name + "\" follows none of the row forms";
  return false;
}

int CodeTable::Find(const std::string& name) const {
  auto found = by_name.find(name);
  return found == by_name.end() ? -1 : found->second;
}

CodeTable LoadCodeTable(const TsvTable& table) {
  CodeTable out;
  for (const TsvRow& r : table.rows) {
    CodeRow row;
    row.row = table.GetInt(r, "row");
    if (row.row != int(out.rows.size()))
      table.Fail(r, "row " + std::to_string(row.row) + " where row " + std::to_string(out.rows.size()) + " is due");
    std::string error;
    if (!ParseCodeRowName(table.Get(r, "name"), row, error)) table.Fail(r, error);
    row.row = int(out.rows.size());
    row.source = table.Get(r, "source");
    // emplace refuses a name already present, which exposes duplicates. It has to run before the
    // push below, which moves the name out of `row`.
    if (!out.by_name.emplace(row.name, row.row).second) table.Fail(r, "\"" + row.name + "\" is named twice");
    out.rows.push_back(std::move(row));
  }
  return out;
}

}  // namespace orvgame
