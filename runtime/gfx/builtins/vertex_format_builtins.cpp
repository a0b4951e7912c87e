// vertex_format_*: one format is built at a time, element by element, and
// becomes a new format with a new handle at vertex_format_end.
#include "runtime/builtins/builtin_support.h"
#include "runtime/gfx/builtins/vertex_builtins.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/vertex_format.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/value/gc.h"
#include "runtime/value/struct.h"

#define BUILTIN(name)                                                                           \
  void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue* args)

// Passing a number works as well as a reference, so scripts that kept the bare handle can still
// name their format.
int32_t VertexFormat_Arg(const RValue* args, int index) {
  return QkGetRefValue(args, index, kVertexFormatRefTag, false);
}

namespace {

// The one format under construction, shared by all the builtins below. It is null except between
// vertex_format_begin and vertex_format_end, and that null test is how each of them tells whether
// a format is open.
VertexFormat* s_building = nullptr;

// Appends an element to the format being built; false after the error naming `who`.
bool Add(const char* who, int32_t type, int32_t usage) {
  if (s_building == nullptr) {
    Code_Error("%s(): haven't started a new format.", who);
    return false;
  }
  // A refused element leaves s_building set: the format stays open with what it already holds, and
  // vertex_format_begin goes on refusing until vertex_format_end is called.
  if (!s_building->AddElement(type, usage)) {
    Code_Error("%s(): Too many elements", who);
    return false;
  }
  return true;
}

BUILTIN(F_VertexFormatBegin) {
  Result_SetReal(result, -1);
  if (argc != 0) {
    Code_Error("vertex_format_begin(): Illegal argument count");
    return;
  }
  if (s_building != nullptr) {
    Code_Error("vertex_format_begin(): Can't start a new format, still creating another one.");
    return;
  }
  s_building = new VertexFormat;
}

// The two numbers are type and usage. Types 1 to 4 are that many floats, so a 2D and a 3D position
// share usage 1 and differ only in type (2 or 3); the writers look elements up by the same pairs.
BUILTIN(F_VertexFormatAddPosition) { Add("vertex_format_add_position", 2, 1); }
BUILTIN(F_VertexFormatAddPosition3d) { Add("vertex_format_add_position_3d", 3, 1); }
BUILTIN(F_VertexFormatAddNormal) { Add("vertex_format_add_normal", 3, 3); }
BUILTIN(F_VertexFormatAddColour) { Add("vertex_format_add_colour", 5, 2); }
BUILTIN(F_VertexFormatAddTexcoord) { Add("vertex_format_add_textcoord", 2, 4); }

BUILTIN(F_VertexFormatAddCustom) {
  const int32_t type = QkGetInt32(args, 0);
  int32_t usage = QkGetInt32(args, 1);
  if (type < 1 || type > 6) {
    Code_Error("vertex_format_add_custom(): illegal types");
    return;
  }
  if (usage < 1 || usage > 14) {
    Code_Error("vertex_format_add_custom(): illegal usage");
    return;
  }
  // Usages 5 and 6 are stored as 4, the texcoord usage, so vertex_texcoord can fill such an
  // element. A call with type 2 and usage 5 gives the same pair as vertex_format_add_texcoord.
  if (usage == 5 || usage == 6) usage = 4;
  Add("vertex_format_add_custom", type, usage);
}

BUILTIN(F_VertexFormatEnd) {
  if (s_building == nullptr) {
    Code_Error("vertex_format_end(): Can't end format, you haven't started one yet.");
    return;
  }
  VertexFormat* format = s_building;
  // Cleared as the format is handed over: from here it is reached by its handle, and a new
  // vertex_format_begin is accepted.
  s_building = nullptr;
  Result_SetRef(result, kVertexFormatRefTag, VertexFormat_Insert(format));
}

BUILTIN(F_VertexFormatDelete) {
  const int32_t handle = VertexFormat_Arg(args, 0);
  // The device is flushed before the format goes, so the flush still runs while the format exists.
  Graphics::Flush();
  VertexFormat_Free(VertexFormat_Find(handle));
}

BUILTIN(F_VertexFormatExists) { Result_SetBool(result, VertexFormat_Exists(VertexFormat_Arg(args, 0))); }

BUILTIN(F_VertexFormatGetInfo) {
  const VertexFormat* format = VertexFormat_Find(VertexFormat_Arg(args, 0));
  // An unknown handle raises no error; result is left exactly as the caller passed it in.
  if (format == nullptr) return;
  QkObjectBase* info = Struct_New();
  Result_SetObject(result, info);
  GCOwnerScope keep(info);
  info->AddRealMember("stride", format->vertexSize, 0);
  info->AddRealMember("num_elements", format->elementCount, 0);
  RValue elements;
  RValue_SetUndefined(&elements);
  ArrayRef* array = Array_NewValue(&elements, format->elementCount);
  // Held by the struct before anything else is made, so every new part is reachable.
  info->AddValueMember("elements", &elements, 0);
  // Only the local value is released. The loop below goes on using array, which therefore depends
  // on the "elements" member added just above.
  RValue_Free(&elements);
  if (array != nullptr) {
    for (int32_t i = 0; i < format->elementCount; ++i) {
      const VertexElement& e = format->elements[i];
      QkObjectBase* element = Struct_New();
      RValue value;
      RValue_SetUndefined(&value);
      value.obj = element;
      value.flags = 0;
      value.kind = VALUE_OBJECT;
      // Stored before its members are added, for the same reason as the array: the element must be
      // reachable while the calls below run.
      ArrayRef_StoreCopy(array, i, &value);
      element->AddRealMember("usage", e.usage, 0);
      element->AddRealMember("type", e.type, 0);
      element->AddRealMember("size", VertexFormat_TypeSize(e.type), 0);
      element->AddRealMember("offset", e.offset, 0);
    }
  }
}

// The colour and texcoord adders are each registered under two spellings that share one function,
// so a change to either function reaches both names.
const BuiltinRow kRows[] = {
    {"vertex_format_begin", F_VertexFormatBegin, 0},
    {"vertex_format_add_position", F_VertexFormatAddPosition, 0},
    {"vertex_format_add_position_3d", F_VertexFormatAddPosition3d, 0},
    {"vertex_format_add_normal", F_VertexFormatAddNormal, 0},
    {"vertex_format_add_colour", F_VertexFormatAddColour, 0},
    {"vertex_format_add_color", F_VertexFormatAddColour, 0},
    {"vertex_format_add_texcoord", F_VertexFormatAddTexcoord, 0},
    {"vertex_format_add_textcoord", F_VertexFormatAddTexcoord, 0},
    {"vertex_format_add_custom", F_VertexFormatAddCustom, 2},
    {"vertex_format_end", F_VertexFormatEnd, 0},
    {"vertex_format_delete", F_VertexFormatDelete, 1},
    {"vertex_format_exists", F_VertexFormatExists, 1},
    {"vertex_format_get_info", F_VertexFormatGetInfo, 1},
};

}  // namespace

BuiltinGroup VertexFormat_Builtins() { return BuiltinGroup_Of(kRows); }
