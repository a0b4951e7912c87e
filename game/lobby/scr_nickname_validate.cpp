// scr_nickname_validate: a nickname is usable when something other than the
// sprite-font colour codes and blanks remains in it; otherwise a fallback name.
#include "game/kwl/kwl.h"

using namespace kwl;

namespace {

// The characters the test ignores, in the order they are removed.
const char* const kIgnored[] = {"\\", "/", "@", "|", "\xE2\x84\x96", "`", "~", "&", " "};

void Return(RValue* result, const Value& value) {
  RValue_Free(result);
  RValue_CopyNew(result, &value);
}

}  // namespace

RValue* kwl_Script_scr_nickname_validate(CInstance* self, CInstance* other, RValue* result, int argc,
                                          RValue** args) {
  Frame frame(__func__, self, other);
  const Value name = argc > 0 ? Value::Of(*args[0]) : Value();
  Value rest = name;
  for (const char* c : kIgnored) rest = Call(kFn<"string_replace_all">, rest, c, "");
  const Value length = Call(kFn<"string_length">, rest);
  if (length <= 0 || Equal(rest, Value(""))) {
    const Value number = Call(kFn<"irandom">, 9999);
    Return(result, Call(kFn<"string">, "/player~ \\{0}", number));
    return result;
  }
  Return(result, name);
  return result;
}

RValue* kwl_GlobalScript_scr_nickname_validate(CInstance* self, CInstance* other, RValue* result, int, RValue**) {
  Frame frame(__func__, self, other);
  QkObjectBase* object = reinterpret_cast<QkObjectBase*>(self);
  Value method = MethodOf(kwl_Script_scr_nickname_validate, object);
  Place::Object(object).Set(kVar<"scr_nickname_validate">, &method);
  return result;
}
