// The texture scale page images are decoded at, and the UVs of a texture value.
#include "runtime/gfx/builtins/texture_helper_builtins.h"

#include "runtime/builtins/builtin_support.h"
#include "runtime/gfx/builtins/texture_info.h"
#include "runtime/gfx/half_texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"

namespace {

void F_TextureGlobalScale(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const int32_t scale = QkGetInt32(args, 0);
  if (scale <= 0 || (scale & (scale - 1)) != 0) {
    Code_Error("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
    return;
  }
  GR_Texture_SetGlobalScale(scale);
}

// A texture value is a page entry the engine handed out (a pointer value above the
// texture ids) or a texture id standing for a whole texture. Numbers are never
// taken as addresses: a script cannot make the engine read memory it names.
void F_TextureGetUvs(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const TPageEntry* entry = nullptr;
  if (RValue_Kind(&args[0]) == VALUE_PTR) {
    const auto address = reinterpret_cast<intptr_t>(args[0].ptr);
    if (address > intptr_t(GR_Texture_Count())) entry = static_cast<const TPageEntry*>(args[0].ptr);
  }
  Result_SetUvs(result, entry, 8);
}

const BuiltinRow kRows[] = {
    {"texture_global_scale", F_TextureGlobalScale, 1},
    {"texture_get_uvs", F_TextureGetUvs, 1},
};

}  // namespace

BuiltinGroup TextureHelper_Builtins() { return BuiltinGroup_Of(kRows); }
