// Object definitions and room assets read and changed by scripts: object
// properties and ancestry, room size, persistence and views, new and copied
// rooms, and a room's instance-creation list.
#include "runtime/world/builtins/asset_builtins.h"
#include "runtime/builtins/builtin_support.h"
#include "runtime/builtins/world_builtin_support.h"
#include "runtime/gfx/camera.h"
#include "runtime/run/room.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/value/object_def.h"
#include "runtime/platform/real_to_int.h"

namespace {

// The same tag both checks the references passed in and marks the ones handed back, so the result
// of room_add can go straight into another builtin that expects a room.
constexpr int32_t kObjectTag = 0x01000000;
constexpr int32_t kRoomTag = 0x01000003;
// Single bits of CObjectDef::m_flags, used as template arguments so that one getter and one setter
// serve three properties. Each must stay a distinct bit: a value of 0x5 reads as solid and
// persistent but not visible.
constexpr uint32_t kFlagSolid = 0x1;
constexpr uint32_t kFlagVisible = 0x2;
constexpr uint32_t kFlagPersistent = 0x4;

// The object definition an argument names (strict reference checks), or null.
CObjectDef* ObjectArg(const RValue* args, int index) {
  // The upper limit g_ObjectNextIndex is read at each call instead of being cached, so the
  // accepted range follows the object table. Callers must test for null before they touch a field.
  return Object_Get(QkGetRef(args, index, kObjectTag, g_ObjectNextIndex, nullptr, false, false));
}

// Room_Count() is asked again at each call, so a room made by room_add or room_duplicate falls
// inside the range at once. The pointer is the record Room_Data holds for the index; the running
// room is reached separately, through g_RunRoom, and is not looked at here.
CRoom* RoomArg(const RValue* args, int index) {
  return Room_Data(QkGetRef(args, index, kRoomTag, Room_Count(), nullptr, false, false));
}

// The view record of a room, or null for a missing room or a view outside 0..7.
CView* ViewArg(CRoom* room, const RValue* args, int index) {
  // Read before the room is tested, so the argument is converted in the same way whether or not
  // the room exists.
  const int32_t view = QkGetInt32(args, index);
  // The bounds match the eight slots of room->views: 7 is the last one and 8 gives null. A slot
  // can hold null too, so one null test in the caller covers a missing room, a bad number and an
  // empty slot.
  if (room == nullptr || view < 0 || view > 7) return nullptr;
  return room->views[view];
}

void F_ObjectExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // Takes the index through Builtin_QuietRef rather than the strict ObjectArg, because a reference
  // to something that does not exist is an ordinary question here, to be answered with false.
  const int32_t index = Builtin_QuietRef(args, 0, kObjectTag, g_ObjectNextIndex);
  Result_SetBool(result, Object_Exists(index));
}

void F_ObjectGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // Hands the index on without fetching the definition, so the text for a missing object is
  // whatever Object_GetName gives for it.
  const int32_t index = QkGetRef(args, 0, kObjectTag, g_ObjectNextIndex, nullptr, true, false);
  Result_SetText(result, Object_GetName(index));
}

void F_ObjectGetSprite(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CObjectDef* object = ObjectArg(args, 0);
  // A missing object still yields a sprite reference, with index -1, so the result has the same
  // kind on both paths. The mask and parent getters follow the same pattern.
  Result_SetRef(result, kRefTagSprite, object != nullptr ? object->m_spriteIndex : -1);
}

void F_ObjectGetMask(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CObjectDef* object = ObjectArg(args, 0);
  Result_SetRef(result, kRefTagSprite, object != nullptr ? object->m_maskIndex : -1);
}

void F_ObjectGetParent(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CObjectDef* object = ObjectArg(args, 0);
  // Gives the direct parent and nothing above it; F_ObjectIsAncestor is the one that climbs the
  // chain.
  Result_SetRef(result, kObjectTag, object != nullptr ? object->m_parentIndex : -1);
}

// Instantiated once per flag in kObjectRows. The answer is the number 1 or 0, not a bool as in
// object_exists, and a missing object counts as having the flag off.
template <uint32_t Flag>
void F_ObjectGetFlag(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CObjectDef* object = ObjectArg(args, 0);
  Result_SetReal(result, object != nullptr && (object->m_flags & Flag) != 0 ? 1 : 0);
}

void F_ObjectGetPhysics(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CObjectDef* object = ObjectArg(args, 0);
  Result_SetReal(result, object != nullptr && object->m_usesPhysics ? 1 : 0);
}

void F_ObjectIsAncestor(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  // Set first so that each early return below already carries the answer 0.
  Result_SetReal(result, 0);
  const CObjectDef* object = ObjectArg(args, 0);
  if (object == nullptr) return;
  const int32_t ancestor = QkGetRef(args, 1, kObjectTag, g_ObjectNextIndex, nullptr, false, false);
  // Parent chains from the object data are acyclic; the bound guards made-up ones.
  for (int32_t steps = 0; steps < g_ObjectNextIndex + 1; ++steps) {
    // Compares the parent before moving up, so an object is not reported as its own ancestor
    // merely for being the starting point. With C under B under A, asking whether A is an ancestor
    // of C compares B, steps to B, compares A and answers 1.
    if (object->m_parentIndex == ancestor) {
      Result_SetReal(result, 1);
      return;
    }
    // A parent index that names no object ends the climb, which leaves the 0 set at the top.
    object = Object_Get(object->m_parentIndex);
    if (object == nullptr) return;
  }
}

void F_ObjectSetSprite(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CObjectDef* object = ObjectArg(args, 0);
  // Converted before the null test, so the second argument is handled alike for present and
  // missing objects. The number is stored as given, so -1 goes in as -1.
  const int32_t sprite = QkGetInt32(args, 1);
  if (object != nullptr) object->m_spriteIndex = sprite;
}

void F_ObjectSetMask(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CObjectDef* object = ObjectArg(args, 0);
  const int32_t sprite = QkGetInt32(args, 1);
  if (object != nullptr) object->m_maskIndex = sprite;
}

// Writes the definition's flags and touches no instance here. A missing object is ignored, after
// both arguments have been read.
template <uint32_t Flag>
void F_ObjectSetFlag(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CObjectDef* object = ObjectArg(args, 0);
  const bool on = QkGetBool(args, 1);
  if (object == nullptr) return;
  // Changes the one bit and keeps the others: with flags 0x3, turning solid off gives 0x3 & ~0x1 =
  // 0x2, so visible survives.
  object->m_flags = on ? (object->m_flags | Flag) : (object->m_flags & ~Flag);
}

// ---- Rooms ------------------------------------------------------------------------

void F_RoomExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, Room_Exists(Builtin_QuietRef(args, 0, kRoomTag, Room_Count())) ? 1 : 0);
}

void F_RoomGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetText(result, Room_Name(QkGetRef(args, 0, kRoomTag, Room_Count(), nullptr, true, false)));
}

// Changes the stored field alone; views, ports and cameras of the room are not resized along with
// it. The height setter works the same way.
void F_RoomSetWidth(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CRoom* room = RoomArg(args, 0);
  const int32_t width = QkGetInt32(args, 1);
  if (room != nullptr) room->width = width;
}

void F_RoomSetHeight(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CRoom* room = RoomArg(args, 0);
  const int32_t height = QkGetInt32(args, 1);
  if (room != nullptr) room->height = height;
}

void F_RoomSetPersistent(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CRoom* room = RoomArg(args, 0);
  const bool on = QkGetBool(args, 1);
  if (room != nullptr) room->persistent = on;
}

void F_RoomSetViewEnabled(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CRoom* room = RoomArg(args, 0);
  const bool on = QkGetBool(args, 1);
  if (room != nullptr) room->viewsEnabled = on;
}

// All seven arguments are converted before the first write, so a conversion that stops the script
// leaves the view as it was instead of half changed.
void F_RoomSetViewport(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CRoom* room = RoomArg(args, 0);
  CView* view = ViewArg(room, args, 1);
  const bool visible = QkGetBool(args, 2);
  const int32_t x = QkGetInt32(args, 3), y = QkGetInt32(args, 4);
  const int32_t w = QkGetInt32(args, 5), h = QkGetInt32(args, 6);
  if (view == nullptr) return;
  // Visibility and the port rectangle are the whole change; the view's own xview group and its
  // camera id stay as they are.
  view->visible = visible;
  view->xport = x;
  view->yport = y;
  view->wport = w;
  view->hport = h;
}

void F_RoomGetViewport(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CRoom* room = RoomArg(args, 0);
  const CView* view = ViewArg(room, args, 1);
  // Made before the view is tested, so a missing view still gives an array of five, with its
  // elements as Array_NewValue left them.
  ArrayRef* array = Array_NewValue(&result, 5);
  if (array == nullptr || view == nullptr) return;
  // The order is that of the last five arguments of room_set_viewport, so a script can pass the
  // elements back one by one. Visibility travels as 1 or 0.
  const double values[5] = {view->visible ? 1.0 : 0.0, double(view->xport), double(view->yport),
                            double(view->wport), double(view->hport)};
  for (int i = 0; i < 5; ++i) RValue_SetReal(&array->items[i], values[i]);
}

void F_RoomGetCamera(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CRoom* room = RoomArg(args, 0);
  const CView* view = ViewArg(room, args, 1);
  // The answer -1 covers both a missing view and a view without a camera, since -1 is also the
  // camera id that stands for none.
  Result_SetReal(result, view != nullptr ? view->cameraId : -1);
}

void F_RoomSetCamera(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CRoom* room = RoomArg(args, 0);
  CView* view = ViewArg(room, args, 1);
  const int32_t camera = QkGetInt32(args, 2);
  if (view != nullptr) view->cameraId = camera;
}

void F_RoomAdd(RValue& result, CInstance*, CInstance*, int, RValue*) { Result_SetRef(result, kRoomTag, Room_Add()); }

void F_RoomDuplicate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int32_t index = QkGetRef(args, 0, kRoomTag, Room_Count(), nullptr, false, false);
  // Checked before copying, so that a bad index gives a room reference of -1 and no new room is
  // made.
  if (Room_Data(index) == nullptr) {
    Result_SetRef(result, kRoomTag, -1);
    return;
  }
  const int32_t copy = Room_Duplicate(index);
  // The copy's views keep their cameras: none of them may go when the current
  // room ends.
  if (CRoom* room = Room_Data(copy); room != nullptr && g_CameraManager != nullptr) {
    for (CView* view : room->views) {
      // Skips empty slots and views without a camera, for which there is nothing to look up.
      if (view == nullptr || view->cameraId == -1) continue;
      // The flag sits on the camera and not on the view, so clearing it counts for every other
      // view that names the same camera id. An id the manager no longer knows gives null and is
      // passed over.
      if (CCamera* camera = g_CameraManager->GetCamera(view->cameraId)) camera->m_roomCreated = false;
    }
  }
  Result_SetRef(result, kRoomTag, copy);
}

void F_RoomAssign(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const int32_t destination = QkGetRef(args, 0, kRoomTag, Room_Count(), nullptr, false, false);
  const int32_t source = QkGetRef(args, 1, kRoomTag, Room_Count(), nullptr, false, false);
  // The destination comes first and the source second. Unlike the setters, which ignore a missing
  // room, a failure reported by Room_Assign is raised as a script error.
  if (!Room_Assign(destination, source)) Code_Error("Error assigning a room.");
}

void F_RoomInstanceAdd(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CRoom* room = RoomArg(args, 0);
  // The coordinate passes through a float before it becomes a whole number, so whole values are
  // exact up to 16777216; 16777217 already arrives as 16777216.
  const float x = QkGetFloat(args, 1);
  const float y = QkGetFloat(args, 2);
  const int32_t object = QkGetInt32(args, 3);
  // The id belongs to an entry in the room's creation list, the same list room_get_info reports
  // under instances. Without a room the reference holds -1.
  Result_SetRef(result, kRefTagInstance, room != nullptr ? room->AddInstanceEntry(object, Real_ToInt32(x), Real_ToInt32(y)) : -1);
}

void F_RoomInstanceClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CRoom* room = RoomArg(args, 0)) room->ClearInstanceEntries();
}

// Reads no arguments and answers 0. Both spellings of the background colour setter point here, so
// scripts that call them still find a builtin.
void F_DoNothing(RValue& result, CInstance*, CInstance*, int, RValue*) { Result_SetReal(result, 0); }

// The number in a row is the count of required arguments. The functions index args without looking
// at the passed count, so it must cover the highest index they read: F_RoomSetViewport reads
// args[6], hence 7.
const BuiltinRow kObjectRows[] = {
    {"object_exists", F_ObjectExists, 1},
    {"object_get_name", F_ObjectGetName, 1},
    {"object_get_sprite", F_ObjectGetSprite, 1},
    {"object_get_solid", F_ObjectGetFlag<kFlagSolid>, 1},
    {"object_get_visible", F_ObjectGetFlag<kFlagVisible>, 1},
    {"object_get_persistent", F_ObjectGetFlag<kFlagPersistent>, 1},
    {"object_get_mask", F_ObjectGetMask, 1},
    {"object_get_parent", F_ObjectGetParent, 1},
    {"object_get_physics", F_ObjectGetPhysics, 1},
    {"object_is_ancestor", F_ObjectIsAncestor, 2},
    {"object_set_sprite", F_ObjectSetSprite, 2},
    {"object_set_solid", F_ObjectSetFlag<kFlagSolid>, 2},
    {"object_set_visible", F_ObjectSetFlag<kFlagVisible>, 2},
    {"object_set_persistent", F_ObjectSetFlag<kFlagPersistent>, 2},
    {"object_set_mask", F_ObjectSetMask, 2},
};

const BuiltinRow kRoomRows[] = {
    {"room_exists", F_RoomExists, 1},
    {"room_get_name", F_RoomGetName, 1},
    {"room_set_width", F_RoomSetWidth, 2},
    {"room_set_height", F_RoomSetHeight, 2},
    {"room_set_persistent", F_RoomSetPersistent, 2},
    {"room_set_background_color", F_DoNothing, 3},
    {"room_set_background_colour", F_DoNothing, 3},
    {"room_set_view_enabled", F_RoomSetViewEnabled, 2},
    {"room_set_viewport", F_RoomSetViewport, 7},
    {"room_get_viewport", F_RoomGetViewport, 2},
    {"room_get_camera", F_RoomGetCamera, 2},
    {"room_set_camera", F_RoomSetCamera, 3},
    {"room_add", F_RoomAdd, 0},
    {"room_duplicate", F_RoomDuplicate, 1},
    {"room_assign", F_RoomAssign, 2},
    {"room_instance_add", F_RoomInstanceAdd, 4},
    {"room_instance_clear", F_RoomInstanceClear, 1},
};

}  // namespace

// The tables are local to this unit, so these two functions are how the rest of the program
// reaches them. The rows have static lifetime and can be referred to for as long as the program
// runs.
BuiltinGroup Object_Builtins() { return BuiltinGroup_Of(kObjectRows); }
BuiltinGroup Room_Builtins() { return BuiltinGroup_Of(kRoomRows); }
