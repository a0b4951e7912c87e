// Debug output and debug commands: messages to the console, the debug
// overlay's switches and debug_event.
#include <cstring>
#include <vector>

#include "runtime/audio/sound_table.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/builtins/event_builtins.h"
#include "runtime/builtins/string_builtins.h"
#include "runtime/data/buffer_table.h"
#include "runtime/data/ds_tables.h"
#include "runtime/debug/debug_overlay_settings.h"
#include "runtime/gfx/gfx_usage.h"
#include "runtime/particle/particle_usage.h"
#include "runtime/timesource/time_source_ops.h"
#include "runtime/platform/console.h"
#include "runtime/platform/game_header.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/run/room.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/vm_context.h"
#include "runtime/sprite/sprite.h"
#include "runtime/text/font_table.h"
#include "runtime/value/gc.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"
#include "runtime/value/struct.h"
#include "runtime/world/mp_grid.h"
#include "runtime/world/path.h"
#include "runtime/world/timeline.h"
#include "runtime/platform/real_to_int.h"

namespace {

// The three constants share bit 0x40000000, so OR-ing in the FPS or the log value opens the
// overlay as well: from 0, kOverlayLog gives 0x40000004 and F_IsDebugOverlayOpen then answers
// true.
constexpr uint32_t kOverlayOpen = 0x40000000;
constexpr uint32_t kOverlayFps = 0x40000002;
constexpr uint32_t kOverlayLog = 0x40000004;

// The debugger records messages and commands while its events switch is on.
bool RecordsDebuggerEvents() { return g_GameHeader.flagByte == 0; }

// A null string object or null text becomes "", because DebugMessage_Print measures its argument
// with strlen and needs a real pointer. The other kinds are turned into text by QkGetString.
void PrintValue(const RValue* value) {
  if (RValue_Kind(value) == VALUE_STRING) {
    DebugMessage_Print(value->str != nullptr && value->str->text != nullptr ? value->str->text : "");
    return;
  }
  DebugMessage_Print(QkGetString(value, 0));
}

// Formats the value texts into the format and prints the result.
void PrintFormatted(const char* format, const RValue* values, int count) {
  // The guard keeps a negative count from becoming a huge size_t. With count 0 the loop never
  // reads `values`, which lets F_ShowDebugMessageExt pass a null pointer for an array without
  // storage.
  std::vector<const char*> texts(size_t(count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) texts[size_t(i)] = QkGetString(values, i);
  TextBuilder out;
  String_FormatPlaceholders(&out, format, texts.data(), count, true);
  DebugMessage_Print(out.Data());
}

void F_ShowDebugMessage(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) return;
  // The first argument is a format only when it is a string and something follows it. (format, 7)
  // is formatted with one value, while (7, "hp") prints just 7 and ignores the rest. A lone string
  // is printed as it stands, with no placeholder handling.
  if (argc >= 2 && RValue_Kind(&args[0]) == VALUE_STRING) {
    PrintFormatted(QkGetString(args, 0), args + 1, argc - 1);
  } else {
    PrintValue(&args[0]);
  }
}

void F_ShowDebugMessageExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (RValue_Kind(&args[0]) != VALUE_STRING) {
    Code_Error("show_debug_message_ext :: argument 0 is not a string");
    return;
  }
  if (args[1].kind != VALUE_ARRAY) {
    Code_Error("show_debug_message_ext :: argument 1 is not an array");
    return;
  }
  // A null array reference counts as an empty array: the format is still printed, with no values
  // to fill it.
  const ArrayRef* array = args[1].arr;
  PrintFormatted(QkGetString(args, 0), array != nullptr ? array->items : nullptr, array != nullptr ? array->length : 0);
}

void F_IsDebugOverlayOpen(RValue& result, CInstance*, CInstance*, int, RValue*) {
  Result_SetBool(result, (OverlayFlags & kOverlayOpen) != 0);
}

void F_ShowDebugOverlay(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  // An optional argument that is undefined counts as absent.
  auto given = [&](int i) { return argc > i && RValue_Kind(&args[i]) != VALUE_UNDEFINED; };
  // The first argument is tested by argc alone, so an undefined one still goes to QkGetBool. The
  // later ones go through `given`, so a script can pass undefined for one and still set the next.
  if (argc >= 1) {
    if (QkGetBool(args, 0)) {
      // Argument 0 collapses the FPS part by default; argument 1, handled next, can take that
      // back, so the two blocks must stay in this order.
      OverlayFlags |= kOverlayFps;
      OverlayCollapsedFlags |= kOverlayFps;
    } else {
      // Only the shared open bit goes, and the low bits stay for the next opening: 0x40000006
      // becomes 0x00000006.
      OverlayFlags &= ~kOverlayOpen;
    }
  }
  if (given(1)) {
    if (QkGetBool(args, 1)) {
      OverlayCollapsedFlags |= kOverlayFps;
    } else {
      // The literal clears just the low FPS bit and keeps 0x40000000, which ~kOverlayFps would
      // clear too. For (true, false) from 0, the collapsed flags go to 0x40000002 and then to
      // 0x40000000.
      OverlayCollapsedFlags &= ~0x2u;
    }
  }
  if (given(2)) {
    const double scale = QkGetReal(args, 2);
    // Held between 0.5 and 4: 0.1 gives 0.5, 10 gives 4 and 1.5 passes through. Without the
    // argument the earlier scale stays.
    OverlayScale = scale <= 0.5 ? 0.5f : scale >= 4 ? 4.0f : float(scale);
  }
  if (given(3)) {
    const double alpha = QkGetReal(args, 3);
    // Held between 0 and 1, so a value such as 255 ends as 1 and is not scaled down.
    OverlayAlpha = alpha <= 0 ? 0.0f : alpha >= 1 ? 1.0f : float(alpha);
  }
  // Unlike scale and alpha, both gamepad settings go back to their defaults on each call, even one
  // that passes no arguments. The pair 1 and -1 set here is what F_DbgGetGamepadInput reports as
  // -3.
  OverlayGamepadNav = 1;
  if (given(4)) OverlayGamepadNav = QkGetBool(args, 4) ? 1 : 0;
  OverlayGamepadIndex = -1;
  if (given(5)) OverlayGamepadIndex = Real_ToInt32(QkGetReal(args, 5));
}

void F_ShowDebugLog(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (QkGetBool(args, 0)) {
    OverlayFlags |= kOverlayLog;
  } else {
    OverlayFlags &= ~kOverlayLog;
  }
}

// ---- debug_event ----------------------------------------------------------------

struct UsageRow {
  const char* prefix;
  // Returns the number in use and hands back the highest index and the slot count through the
  // pointers.
  int32_t (*usage)(int32_t* highest, int32_t* slots);
  // A console format that must take exactly three ints, in the order used, highest, slots, since
  // ResourceCounts passes them that way for each row.
  const char* line;
};

// Joins prefix and suffix: "list" gives listCount, listMaxIndex and listArrayAllocatedSize. The
// longest prefixes in kTables have 12 characters, so the longest name takes 12 + 18 + 1 = 31 of
// the 64 bytes; a much longer prefix would be cut by snprintf.
void AddCounts(QkObjectBase* into, const char* prefix, int32_t used, int32_t highest, int32_t slots) {
  const char* suffixes[3] = {"Count", "MaxIndex", "ArrayAllocatedSize"};
  const int32_t values[3] = {used, highest, slots};
  for (int i = 0; i < 3; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%s", prefix, suffixes[i]);
    into->AddRealMember(name, values[i], 0);
  }
}

// `quiet` silences the console only; the member is added either way. `line` must hold a single %d.
void AddSingle(QkObjectBase* into, const char* name, int32_t value, const char* line, bool quiet) {
  into->AddRealMember(name, value, 0);
  if (!quiet) g_Console->Output(line, value);
}

void ResourceCounts(QkObjectBase* into, bool quiet) {
  static const UsageRow kTables[] = {
      {"list", DS_CountLists, "DS Lists: %d (Max Index %d Allocated Size %d)\n"},
      {"map", DS_CountMaps, "DS Maps: %d (Max Index %d Allocated Size %d)\n"},
      {"queue", DS_CountQueues, "DS Queues: %d (Max Index %d Allocated Size %d)\n"},
      {"grid", DS_CountGrids, "DS Grids: %d (Max Index %d Allocated Size %d)\n"},
      {"priority", DS_CountPriorities, "DS Priority: %d (Max Index %d Allocated Size %d)\n"},
      {"stack", DS_CountStacks, "DS Stacks: %d (Max Index %d Allocated Size %d)\n"},
      {"mpGrid", MpGrid_GetUsage, "MPGrids : %d (Max Index %d Allocated Size %d)\n"},
      {"buffer", Buffer_CountLive, "Buffers : %d (Max Index %d Allocated Size %d)\n"},
      {"vertexBuffer", VertexBuffer_GetUsage, "VertexBuffers : %d (Max Index %d Allocated Size %d)\n"},
      {"audioEmitter", Audio_EngineGetNumEmitters, "Audio Emitters : %d (Max Index %d Allocated Size %d)\n"},
      {"partSystem", ParticleSystem_GetStats, "Particle Systems : %d (Max Index %d Allocated Size %d)\n"},
      {"partType", ParticleType_GetStats, "Particle Types : %d (Max Index %d Allocated Size %d)\n"},
  };
  if (!quiet) g_Console->Output("Resource Counts\n");
  for (const UsageRow& row : kTables) {
    // Preset so that both figures are defined even if a usage function leaves one unwritten.
    int32_t highest = -1;
    int32_t slots = 0;
    const int32_t used = row.usage(&highest, &slots);
    AddCounts(into, row.prefix, used, highest, slots);
    if (!quiet) g_Console->Output(row.line, used, highest, slots);
    // Surfaces and particle emitters have one figure each and so no row of their own. Comparing
    // the function pointer puts their lines right behind the vertex buffers and the particle
    // systems.
    if (row.usage == VertexBuffer_GetUsage) AddSingle(into, "surfaceCount", g_SurfaceLiveCount, "Surfaces: %d\n", quiet);
    if (row.usage == ParticleSystem_GetStats) {
      AddSingle(into, "partEmitterCount", g_ParticleEmitterCount, "Particle Emitters: %d\n", quiet);
    }
  }
  AddSingle(into, "timeSourceCount", TimeSource_Count(), "Time Sources: %d\n", quiet);
  AddSingle(into, "spriteCount", Sprite_CountUsed(), "Sprites: %d\n", quiet);
  AddSingle(into, "pathCount", Path_CountExisting(), "Paths: %d\n", quiet);
  AddSingle(into, "fontCount", Font_CountExisting(), "Fonts: %d\n", quiet);
  AddSingle(into, "roomCount", Room_CountDefined(), "Rooms: %d\n", quiet);
  AddSingle(into, "timelineCount", TimeLine_CountExisting(), "Timelines: %d\n", quiet);
  // With no current room the member is missing altogether, not 0, so a script has to allow for its
  // absence.
  if (g_RunRoom != nullptr) AddSingle(into, "instanceCount", g_RunRoom->instanceCount, "Instances: %d\n", quiet);
}

// Callback for MemoryManager::ReportUsage. `user` is the struct that F_DebugEvent passes along
// with it; the cast relies on that pairing.
void AddMemoryFigure(void* user, const char* key, int64_t value) {
  static_cast<QkObjectBase*>(user)->AddInt64Member(key, value, 0);
}

// The printed number is the position in the room's active list, counted from 0, not an instance
// id. Nothing is added to the result struct.
void DumpInstances() {
  if (g_RunRoom == nullptr) return;
  int32_t n = 0;
  for (CInstance* instance = g_RunRoom->active.head; instance != nullptr; instance = instance->i_roomnext, ++n) {
    const CObjectDef* object = instance->i_object;
    if (object != nullptr && object->m_name != nullptr) {
      g_Console->Output("Instance %d of type %s\n", n, object->m_name);
    } else {
      g_Console->Output("Instance %d of unknown type \n", n);
    }
  }
}

enum class Command {
  DumpMemory, Nothing, BadRefsIgnore, BadRefsCrash, GCThreadOn, GCThreadOff, ErrorOnWarning, ResourceCounts,
  DumpInstances, UsedMemory,
};

struct CommandRow {
  const char* name;
  size_t compared;  // only this many leading bytes decide
  Command command;
};

// A command matches on the compared bytes and may continue with anything: with 6, both "DumpMe"
// and "DumpMemoryNow" select DumpMemory, but "Dump" does not. None of the compared prefixes begins
// another, so at most one row fits and the order is free; a new row should keep it that way.
const CommandRow kCommands[] = {
    {"DumpMemory", 6, Command::DumpMemory},
    {"CheckGLError", 12, Command::Nothing},
    {"gg_callback", 11, Command::Nothing},
    {"glDebug", 7, Command::Nothing},
    {"VMTraceOn", 9, Command::Nothing},
    {"VMTraceOff", 10, Command::Nothing},
    {"VMBadRefsIgnore", 15, Command::BadRefsIgnore},
    {"VMBadRefsCrash", 14, Command::BadRefsCrash},
    {"MultithreadGCOn", 15, Command::GCThreadOn},
    {"MultithreadGCOff", 15, Command::GCThreadOff},
    {"OutputDebugOn", 13, Command::Nothing},
    {"OutputDebugOff", 14, Command::Nothing},
    {"BreakOnError", 12, Command::Nothing},
    {"ErrorOnWarning", 12, Command::ErrorOnWarning},
    {"DebugActivation", 15, Command::Nothing},
    {"ResourceCounts", 14, Command::ResourceCounts},
    {"DumpInstances", 10, Command::DumpInstances},
    {"GetUsedMem", 10, Command::UsedMemory},
};

void F_DebugEvent(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  QkObjectBase* info = Struct_New();
  // Set before the first return, so a call without arguments still answers with an empty struct.
  Result_SetObject(result, info);
  if (argc < 1) return;
  // The result is the owner only while it is filled (an argument read that
  // raises included).
  const char* command = nullptr;
  {
    const GCOwnerScope owner(info);
    command = QkGetString(args, 0);
    // Read only when exactly two arguments are passed; otherwise the output is not quiet.
    const bool quiet = argc == 2 && QkGetBool(args, 1);
    // A command that fits no row leaves the struct empty, raises nothing here and is still
    // recorded at the end.
    for (const CommandRow& row : kCommands) {
      if (std::strncmp(command, row.name, row.compared) != 0) continue;
      switch (row.command) {
        case Command::DumpMemory:
          MemoryManager::ReportUsage(AddMemoryFigure, info, quiet);
          break;
        case Command::BadRefsIgnore:
        case Command::BadRefsCrash:
          g_VMBadRefsIgnore = row.command == Command::BadRefsIgnore;
          break;
        case Command::GCThreadOn:
        case Command::GCThreadOff:
          GC_RequestThreadUse(row.command == Command::GCThreadOn);
          break;
        case Command::ErrorOnWarning:
          // One-way: the bad-refs and GC commands come in pairs, but no row sets this back to
          // false.
          g_WarningsAreErrors = true;
          break;
        case Command::ResourceCounts:
          ResourceCounts(info, quiet);
          break;
        case Command::DumpInstances:
          DumpInstances();
          break;
        case Command::UsedMemory:
          info->AddRealMember("usedMem", -1, 0);
          break;
        case Command::Nothing:
          break;
      }
      // Leaves the row loop; the breaks inside the switch end only the switch.
      break;
    }
  }
  // The command goes in through "%s", so percent signs in it stay plain text.
  if (RecordsDebuggerEvents()) Debug_AddEvent(1, "%s", command);
}

// The functions with 1 or 2 in the last field read that many arguments without looking at argc,
// while those with -1 test argc themselves. Changing a number means checking the function's reads.
const BuiltinRow kRows[] = {
    {"show_debug_message", F_ShowDebugMessage, -1},
    {"show_debug_message_ext", F_ShowDebugMessageExt, 2},
    {"is_debug_overlay_open", F_IsDebugOverlayOpen, 0},
    {"show_debug_overlay", F_ShowDebugOverlay, -1},
    {"show_debug_log", F_ShowDebugLog, 1},
    {"debug_event", F_DebugEvent, -1},
};

}  // namespace

// `text` must not be null. Up to 1024 characters go out in one call; longer text is cut into
// pieces of 1023 characters, and only the last one ends the line. A text of 3000 prints as 1023,
// 1023 and 954.
void DebugMessage_Print(const char* text) {
  const size_t length = std::strlen(text);
  if (length > 1024) {
    size_t at = 0;
    char piece[1024];
    // The loop stops with 1 to 1023 characters left, so the final Output always has something to
    // print and `length - at` cannot wrap below zero.
    while (length - at > 1023) {
      std::memcpy(piece, text + at, 1023);
      piece[1023] = '\0';
      g_Console->Output("%s", piece);
      at += 1023;
    }
    g_Console->Output("%s\n", text + at);
  } else {
    g_Console->Output("%s\n", text);
  }
  // The debugger gets the whole text as one event, without the console's split.
  if (RecordsDebuggerEvents()) Debug_AddEvent(1, "%s", text);
}

BuiltinGroup Debug_Builtins() { return BuiltinGroup_Of(kRows); }
