// scr_prefetch_group: every texture page of a named texture group made
// resident ahead of use, one by one in the group's order.
#include "game/kwl/kwl.h"
#include "runtime/platform/real_to_int.h"

using namespace kwl;

RValue* kwl_Script_scr_prefetch_group(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
  Frame frame(__func__, self, other);
  const Value pages = Call(kFn<"texturegroup_get_textures">, argc > 0 ? Value::Of(*args[0]) : Value());
  if (!Call(kFn<"is_array">, pages).truthy()) return result;
  const int32_t count = Real_ToInt32(array_length(pages).real());
  for (int32_t i = 0; i < count; ++i) Call(kFn<"texture_prefetch">, array_get(pages, i));
  return result;
}

RValue* kwl_GlobalScript_scr_prefetch_group(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  QkObjectBase* object = reinterpret_cast<QkObjectBase*>(self);
  Value prefetch = MethodOf(kwl_Script_scr_prefetch_group, object);
  Place::Object(object).Set(kVar<"scr_prefetch_group">, &prefetch);
  return result;
}
