// Sections of the game-data packet, each after its tag; counts that are only
// known at the end are written as placeholders and patched. Code written in
// the game's compiled form has no bytecode: its code addresses are sent as 0
// (breakpoints act on bytecode only).
#include "runtime/debug/debugger_game_data.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

#include "runtime/debug/dbg_server.h"
#include "runtime/debug/debugger_out.h"
#include "runtime/debug/debugger_values.h"
#include "runtime/io/builtins/os_builtins.h"
#include "runtime/platform/console.h"
#include "runtime/platform/gamedata/debug_side_file.h"
#include "runtime/run/room.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/script_table.h"
#include "runtime/script/vm_buffer.h"
#include "runtime/ui/layer/uilr_reader.h"
#include "runtime/value/function_registry.h"
#include "runtime/value/object_def.h"
#include "runtime/value/object_event.h"
#include "runtime/value/variable_ids.h"
#include "runtime/world/timeline.h"

namespace {

// Builds the two one-off packets that describe the game to a debugger and sends each in a single
// call. Debug_SendGameData creates one growing output, and every section writer appends to it in a
// fixed order; a count or size that is not yet known is reserved, its position remembered, and the
// word patched later. Two things pass between sections: the running position in the side file's
// instance names, handed from the rooms to the UI layers, and g_DebugNameLimit, set while the
// names are written. Debug_SendQkDebug shares only the header layout and copies the side file as
// its body.
constexpr uint32_t kProtocolVersion = 22;
// Stands where a code index would be. In the script and room sections no address follows it, so a
// reader has to test this word before it reads on.
constexpr uint32_t kNoCode = 0xFFFFFFFFu;
constexpr int32_t kScriptVariableBase = 100000;
constexpr int32_t kEventTypes = 15;

// Packs the first letter into the highest byte: C, O, D, E gives 0x434F4445. The casts through
// uint8_t keep a char with its top bit set from sign-extending over the other letters.
void Tag(DebugOut& out, char a, char b, char c, char d) {
  out.U32(uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint8_t(d));
}

// Answers 0 for a null code as well as for code without bytecode, so callers may pass either and
// test just the result.
uint64_t CodeAddress(const CCode* code) {
  return code != nullptr && code->m_bytecode != nullptr ? reinterpret_cast<uintptr_t>(code->m_bytecode->m_code) : 0;
}

// Name number position of the side file's instance-code names, in order across
// every room and UI layer; "<null>" once the table is absent or used up.
const char* SideInstanceName(int32_t position) {
  uint32_t length = 0;
  const uint8_t* table = GameData_DebugInstanceNames(&length);
  size_t sideSize = 0;
  const uint8_t* side = GameData_DebugSideFile(&sideSize);
  if (table == nullptr || side == nullptr || length < 4 || position < 0) return "<null>";
  // The table starts with a 4-byte count, then has one 4-byte offset for each name. Position 2 is
  // therefore read from byte 12, and the table must be at least 16 bytes long. The 64-bit sum
  // cannot wrap for a large position.
  const uint64_t entry = 4 + 4 * uint64_t(position);
  uint32_t count = 0, offset = 0;
  memcpy(&count, table, 4);
  if (uint32_t(position) >= count || entry + 4 > length) return "<null>";
  // Copied with memcpy because the entry may not be aligned for a direct 32-bit read. The offset
  // counts from the start of the side file, not of this table.
  memcpy(&offset, table + entry, 4);
  // The name must end inside the side file.
  if (offset >= sideSize || memchr(side + offset, 0, sideSize - offset) == nullptr) return "<null>";
  return reinterpret_cast<const char*>(side + offset);
}

void WriteInstanceCode(DebugOut& out, const CCode* code, int32_t* namesUsed, int32_t id) {
  out.U32(uint32_t(code->m_codeIndex));
  out.U64(CodeAddress(code));
  // The position moves on even when the lookup answers "<null>", so one unreadable name does not
  // shift the names of the instances after it.
  out.String(SideInstanceName((*namesUsed)++));
  out.U32(uint32_t(id));
}

}  // namespace

void Debug_WriteCodeUnits(DebugOut& out) {
  Tag(out, 'C', 'O', 'D', 'E');
  // The list is walked once into a vector because its length goes out before the first unit; here
  // nothing has to be patched.
  std::vector<const CCode*> units;
  for (const CCode* code = Code_ListHead(); code != nullptr; code = code->m_next) units.push_back(code);
  out.U32(uint32_t(units.size()));
  for (const CCode* code : units) {
    out.U32(uint32_t(code->m_codeIndex));
    out.String(code->m_name);
  }
  g_Console->Output("%d code buffers added (%d)\n", int(units.size()), int(out.Position()));
}

void Debug_WriteObjects(DebugOut& out) {
  Tag(out, 'O', 'B', 'J', '_');
  std::vector<int32_t> indices;
  Object_GetIndices(indices);
  // The position is taken before the placeholder is written, so it is the address of the count
  // itself. Indices whose object is gone are skipped below, which is why the number of indices
  // cannot be used.
  const uint32_t countAt = out.Position();
  out.U32(0);
  uint32_t count = 0;
  for (int32_t index : indices) {
    const CObjectDef* object = Object_Get(index);
    if (object == nullptr) continue;
    count++;
    out.U32(uint32_t(index));
    // Only these four flags go out; other bits set on the object are masked off.
    out.U32(object->m_flags & (OBJECT_DEF_FLAG_SOLID | OBJECT_DEF_FLAG_VISIBLE | OBJECT_DEF_FLAG_PERSISTENT |
                               OBJECT_DEF_FLAG_MANAGED));
    out.U32(uint32_t(object->m_spriteIndex));
    out.U32(uint32_t(object->m_maskIndex));
    out.U32(uint32_t(object->m_depth));
    out.U32(uint32_t(object->m_parentIndex));
    out.String(object->m_name);
    std::vector<std::tuple<uint32_t, int32_t, const CEvent*>> events;
    object->m_events.ForEach([&](uint64_t key, const CEvent* event) {
      // The key holds the event type in its upper 32 bits and the event number in its lower 32:
      // key 0x0000000300000001 is type 3, number 1.
      events.emplace_back(uint32_t(key >> 32), int32_t(uint32_t(key)), event);
    });
    // Sorting by type, then number, makes the order in the packet independent of the order in
    // which the map hands out its events.
    std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
      return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    // All 15 types get a count, even when it is 0, because the type itself is not sent: the reader
    // knows it from the position. An event of type 15 or above is left out.
    for (uint32_t type = 0; type < kEventTypes; type++) {
      const uint32_t typeAt = out.Position();
      out.U32(0);
      uint32_t withCode = 0;
      for (const auto& [eventType, number, event] : events) {
        if (eventType != type || event == nullptr || event->code == nullptr) continue;
        withCode++;
        out.U32(uint32_t(number));
        out.U32(uint32_t(event->code->m_codeIndex));
        out.U64(CodeAddress(event->code));
        out.String(event->code->m_name);
      }
      out.PatchU32(typeAt, withCode);
    }
  }
  out.PatchU32(countAt, count);
}

void Debug_WriteScripts(DebugOut& out) {
  Tag(out, 'S', 'C', 'R', 'T');
  const int32_t count = Script_GetCount();
  out.U32(uint32_t(count));
  for (int32_t i = 0; i < count; i++) {
    const CScript* script = Script_Get(i);
    // An entry takes one of two shapes. Without code it is kNoCode and a name; with code it is the
    // index, two addresses and a name. Empty slots are still sent, so a script's place in the
    // section equals its script index.
    if (script == nullptr) {
      out.U32(kNoCode);
      out.String("<unused>");
    } else if (script->m_codeIndex == -1) {
      out.U32(kNoCode);
      out.String(script->m_name);
    } else {
      const CCode* code = script->m_code;
      const uint64_t address = CodeAddress(code);
      // Clearing the top bit keeps a real index from ever reading as kNoCode, which has all bits
      // set.
      out.U32(uint32_t(script->m_codeIndex) & 0x7FFFFFFFu);
      out.U64(address);
      // A non-zero address also proves that code is not null, so m_isScript is read only then.
      // Compiled scripts send 0 for both addresses.
      out.U64(address != 0 ? address + uint64_t(code->m_isScript) : 0);
      out.String(script->m_name != nullptr ? script->m_name : "<null>");
    }
  }
}

void Debug_WriteFunctionNames(DebugOut& out) {
  Tag(out, 'F', 'U', 'N', 'C');
  const int32_t builtins = Function_Count();
  out.U32(uint32_t(builtins));
  // Builtins carry no id; their order in the registry identifies them, so each entry has to be
  // written.
  for (int32_t i = 0; i < builtins; i++) out.String(Function_GetName(Function_GetEntry(i)));
  const uint32_t countAt = out.Position();
  out.U32(0);
  const int32_t slots = Variable_GetNameCount();
  int32_t named = 0;
  for (int32_t i = 0; i < slots; i++) {
    const char* name = Variable_GetName(kScriptVariableBase + i);
    if (name == nullptr || strcmp(name, "<unknown variable>") == 0) continue;
    // The id goes with the name because nameless slots are skipped: of three slots with the middle
    // one unknown, 100000 and 100002 are sent and the count is 2.
    out.S32(kScriptVariableBase + i);
    out.String(name);
    named++;
  }
  out.PatchU32(countAt, uint32_t(named));
  // The limit covers all slots, also the skipped ones, since ids are not renumbered; in that
  // example it becomes 100003.
  g_DebugNameLimit = kScriptVariableBase + slots;
}

int32_t Debug_WriteRooms(DebugOut& out) {
  Tag(out, 'C', 'C', 'O', 'D');
  int32_t namesUsed = 0;
  const int32_t count = Room_Count();
  out.U32(uint32_t(count));
  for (int32_t r = 0; r < count; r++) {
    const CRoom* room = Room_Exists(r) ? Room_Data(r) : nullptr;
    // A missing room keeps its place with an empty name, no creation code and no instances, so the
    // rooms after it keep their numbers.
    if (room == nullptr) {
      out.String("");
      out.U32(kNoCode);
      out.U32(0);
      continue;
    }
    out.String(room->name);
    if (room->creationCode != nullptr) {
      out.U32(uint32_t(room->creationCode->m_codeIndex));
      out.U64(CodeAddress(room->creationCode));
    } else {
      out.U32(kNoCode);
    }
    const uint32_t instancesAt = out.Position();
    out.U32(0);
    uint32_t withCode = 0;
    if (room->instanceEntries != nullptr) {
      for (int32_t e = 0; e < room->instanceEntries->count; e++) {
        const RoomInstanceEntry* entry = room->instanceEntries->entries[e];
        if (entry == nullptr || entry->id < 0) continue;
        const CCode* code = Code_Get(entry->creationCode);
        // Entries skipped here or above take no name from the side file. The name position counts
        // just the instances written, across all rooms: two in room 0 and one in room 1 make the
        // UI layers start at position 3.
        if (code == nullptr || code->m_codeIndex == -1) continue;
        WriteInstanceCode(out, code, &namesUsed, entry->id);
        withCode++;
      }
    }
    out.PatchU32(instancesAt, withCode);
  }
  return namesUsed;
}

void Debug_WriteUILayerCode(DebugOut& out, int32_t namesUsed) {
  Tag(out, 'U', 'I', 'C', 'C');
  std::vector<uint8_t> section;
  // The UI reader gets SideInstanceName as a callback along with the first free position, so both
  // sections read names from the same table.
  UILR_WriteDebugCodeInfo(&section, namesUsed, SideInstanceName);
  out.Bytes(section.data(), int32_t(section.size()));
}

void Debug_WriteTimelines(DebugOut& out) {
  Tag(out, 'T', 'M', 'L', 'N');
  const int32_t count = TimeLine_Count();
  out.U32(uint32_t(count));
  for (int32_t t = 0; t < count; t++) {
    const CTimeLine* timeline = TimeLine_Get(t);
    if (timeline == nullptr) {
      out.String("Unused");
      out.U32(0);
      continue;
    }
    out.String(TimeLine_GetName(t));
    const int32_t moments = timeline->GetMomentCount();
    out.U32(uint32_t(moments));
    for (int32_t m = 0; m < moments; m++) {
      out.U32(uint32_t(timeline->GetMomentTime(m)));
      // The action word is 0, a script action or a pointer to an event. Both other cases must be
      // ruled out before the cast below, or a word that is no event would be dereferenced.
      const uintptr_t action = timeline->GetEvent(m);
      // A script added at run time has no code unit.
      const CCode* code = action != 0 && !TimeLine_IsScriptAction(action)
                              ? reinterpret_cast<const CEvent*>(action)->code
                              : nullptr;
      out.U32(code != nullptr ? uint32_t(code->m_codeIndex) : kNoCode);
      // Unlike in the room section, the address is written even after kNoCode, so all moments have
      // the same size.
      out.U64(CodeAddress(code));
    }
  }
}

void Debug_SendGameData(DbgSocket* client) {
  DebugOut out;
  out.U32(kDebugPacketMagicWord);
  // Placeholder for the packet size, at byte 4 right behind the magic word; it is patched once
  // everything is written and counts the header too.
  out.U32(0);
  out.U32(2);
  Tag(out, 'V', 'E', 'R', '_');
  out.U32(kProtocolVersion);
  out.U32(uint32_t(Platform_GetOSType()));
  Debug_WriteCodeUnits(out);
  Debug_WriteObjects(out);
  Debug_WriteScripts(out);
  Debug_WriteFunctionNames(out);
  // The rooms are written while the argument is evaluated, before the UI writer puts out its own
  // tag. That gives both the section order and the name position the UI layers go on from.
  Debug_WriteUILayerCode(out, Debug_WriteRooms(out));
  Debug_WriteTimelines(out);
  const uint32_t size = out.Position();
  out.PatchU32(4, size);
  if (client != nullptr) client->Send(out.Data(), int32_t(size));
}

void Debug_SendQkDebug(DbgSocket* client) {
  DebugOut out;
  out.U32(kDebugPacketMagicWord);
  out.U32(0);
  size_t size = 0;
  const uint8_t* side = GameData_DebugSideFile(&size);
  if (side != nullptr && size > 0) {
    out.Bytes(side, int32_t(size));
  } else {
    // Without a side file a single zero word stands in for the body, which makes the packet 12
    // bytes long.
    out.U32(0);
  }
  const uint32_t total = out.Position();
  out.PatchU32(4, total);
  g_Console->Output("Debug_SendQkDebug: packet size %d\n", int(total));
  if (client != nullptr) client->Send(out.Data(), int32_t(total));
}
