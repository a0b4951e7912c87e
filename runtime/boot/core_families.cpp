/*
 * Registers the core builtins as three families: Math, Misc and Resource. Each registrar collects
 * groups of rows from the builtin modules into a local array and hands it to
 * Builtin_RegisterFamily in a single call, so the array order is the order in which the family
 * receives them. Math and Misc first look up one known name and, when it is absent, run a separate
 * registration for the struct or exception builtins. Misc also reads g_StoreFlag and Resource sets
 * g_AssetFinder, so the moment of the call matters as well as the lists.
 */
#include "runtime/boot/core_families.h"

#include "runtime/run/builtins/alarm_speed_builtins.h"
#include "runtime/run/builtins/room_info_builtins.h"
#include "runtime/builtins/array_builtins.h"
#include "runtime/world/builtins/asset_builtins.h"
#include "runtime/builtins/asset_lookup.h"
#include "runtime/builtins/builtin_families.h"
#include "runtime/builtins/clipboard_builtins.h"
#include "runtime/builtins/date_builtins.h"
#include "runtime/gfx/builtins/effect_builtins.h"
#include "runtime/builtins/event_builtins.h"
#include "runtime/text/builtins/font_table_builtins.h"
#include "runtime/builtins/geometry_builtins.h"
#include "runtime/gfx/builtins/gif_builtins.h"
#include "runtime/builtins/maths_builtins.h"
#include "runtime/builtins/method_builtins.h"
#include "runtime/world/builtins/path_timeline_builtins.h"
#include "runtime/builtins/script_call_builtins.h"
#include "runtime/sprite/builtins/sprite_edit_builtins.h"
#include "runtime/sprite/builtins/sprite_info_builtins.h"
#include "runtime/sprite/builtins/sprite_query_builtins.h"
#include "runtime/sprite/builtins/sprite_texture_builtins.h"
#include "runtime/builtins/store_flag.h"
#include "runtime/builtins/string_builtins.h"
#include "runtime/sequence/builtins/sequence_builtins.h"
#include "runtime/text/builtins/text_builtins.h"
#include "runtime/gfx/builtins/texture_builtins.h"
#include "runtime/builtins/variable_builtins.h"
#include "runtime/gfx/builtins/window_handle_builtins.h"
#include "runtime/script/exception.h"
#include "runtime/script/execution_helpers.h"
#include "runtime/script/variable_ids.h"
#include "runtime/sprite/builtins/sprite_bbox_builtins.h"
#include "runtime/sprite/builtins/sprite_copy_builtins.h"
#include "runtime/sprite/builtins/sprite_file_builtins.h"
#include "runtime/sprite/builtins/sprite_mask_builtins.h"
#include "runtime/ui/builtins/flexpanel_builtins.h"
#include "runtime/value/struct.h"

// One name stands for the whole struct set: a negative lookup result is taken as not yet
// registered, and any other result skips that step. The family itself is handed over on every
// call.
void Function_Math_Init() {
  // Object expressions (new, typeof, instanceof, ...) of the value model come first.
  if (Function_FindBuiltin("@@NewKwLObject@@") < 0) Struct_RegisterBuiltins();
  const BuiltinGroup groups[] = {
      Type_CheckBuiltins(),        Method_Builtins(),         Array_AccessBuiltins(),
      Array_EditBuiltins(),        Array_SearchBuiltins(),    Maths_Builtins(),
      String_InspectionBuiltins(), String_EditingBuiltins(),  String_FormattingBuiltins(),
      String_SplitJoinBuiltins(),  String_HandleBuiltins(),   Geometry_Builtins(),
      TypeQuery_Builtins(),        WeakRef_Builtins(),
  };
  Builtin_RegisterFamily("Math", groups);
}

namespace {

// Among the debug builtins; its body is the script runtime's.
const BuiltinRow kCallstackRows[] = {
    {"debug_get_callstack", F_DebugGetCallstack, 0},
};

}  // namespace

// g_StoreFlag is read once, during this call. The command line writes it and the game header can
// add to it, so both must be settled beforehand; a change afterwards does not alter the list
// already handed over.
void Function_Misc_Init() {
  // Runs before the family is gathered, and only while the handler's name is still unknown, so a
  // repeated call does not register the exception builtins again.
  if (Function_FindBuiltin("exception_unhandled_handler") < 0) Exception_RegisterBuiltins();
  // Store builds do not offer calls into native libraries.
  const BuiltinGroup external = g_StoreFlag ? BuiltinGroup{} : Event_ExternalBuiltins();
  // With the store flag set, the external entry is an empty group rather than a missing one, so
  // the groups after it keep their positions in either case.
  const BuiltinGroup groups[] = {
      FlexPanel_NodeBuiltins(),
      FlexPanel_StyleBuiltins(),
      Event_Builtins(),
      external,
      Window_HandleBuiltins(),
      Debug_Builtins(),
      BuiltinGroup_Of(kCallstackRows),
      Gif_Builtins(),
      Alarm_Builtins(),
      Variable_Builtins(),
      Variable_CloneBuiltins(),
      Variable_CollectorBuiltins(),
      Clipboard_Builtins(),
      Date_Builtins(),
      GameSpeed_Builtins(),
      Extension_Builtins(),
  };
  Builtin_RegisterFamily("Misc", groups);
}

// Besides registering, this changes process-wide state: the finder is pointed at Asset_FindByName
// before any group is gathered, and it stays set after the function returns.
void Function_Resource_Init() {
  // Asset names resolve across every kind from here on.
  g_AssetFinder = Asset_FindByName;
  const BuiltinGroup groups[] = {
      Sprite_QueryBuiltins(),
      Sprite_MaskBuiltins(),
      Asset_CacheBuiltins(),
      Sprite_OffsetBuiltins(),
      Sprite_BBoxBuiltins(),
      Sprite_AlphaBuiltins(),
      Sprite_AddBuiltins(),
      Sprite_SurfaceBuiltins(),
      Sprite_ReplaceBuiltins(),
      Sprite_DeleteBuiltins(),
      Sprite_DuplicateBuiltins(),
      Sprite_SaveBuiltins(),
      Sprite_TextureBuiltins(),
      Sprite_SpeedBuiltins(),
      Sprite_NineSliceBuiltins(),
      Texture_Builtins(),
      Font_Builtins(),
      Font_TableBuiltins(),
      Script_CallBuiltins(),
      Path_Builtins(),
      TimeLine_Builtins(),
      Object_Builtins(),
      Room_Builtins(),
      Room_InfoBuiltins(),
      Asset_LookupBuiltins(),
      Sequence_Builtins(),
      Effect_Builtins(),
      Asset_TagBuiltins(),
  };
  Builtin_RegisterFamily("Resource", groups);
}
