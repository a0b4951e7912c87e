// The texture scale page images are decoded at, the UVs and sizes of a texture
// value, and the corner-id mode of quads.
#include "runtime/gfx/builtins/texture_helper_builtins.h"

#include "runtime/builtins/builtin_support.h"
#include "runtime/gfx/builtins/texture_info.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/half_texture.h"
#include "runtime/gfx/texture_handle.h"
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

// A texture value is a page entry the engine handed out or a texture id
// standing for a whole texture. Numbers are never taken as addresses: a script
// cannot make the engine read memory it names.
void F_TextureGetUvs(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const TPageEntry* entry = nullptr;
  if (RValue_Kind(&args[0]) == VALUE_PTR) entry = TextureHandle_Entry(reinterpret_cast<intptr_t>(args[0].ptr));
  Result_SetUvs(result, entry, 8, true);
}

// The part of the texture's width (height) its page uses; 1 for none.
void F_TextureGetWidth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, GR_Texture_GetUExtent(QkGetPtrOrInt(args, 0)));
}
void F_TextureGetHeight(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Result_SetReal(result, GR_Texture_GetVExtent(QkGetPtrOrInt(args, 0)));
}

// The page is asked for: loaded now when it is not resident.
void F_TexturePreload(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const int32_t id = TextureHandle_Id(QkGetPtrOrInt(args, 0));
  if (id >= 0) GR_Texture_GetIfResident(id);
}

// The page is asked for; the priority is not used.
void F_TextureSetPriority(RValue&, CInstance*, CInstance*, int, RValue* args) {
  const int32_t id = TextureHandle_Id(QkGetPtrOrInt(args, 0));
  if (id >= 0) GR_Texture_SetPriority(id, QkGetInt32(args, 1));
}

// While on, quads carry their corner number in the low bits of red and blue.
void F_ShaderEnableCornerId(RValue&, CInstance*, CInstance*, int, RValue* args) {
  GR_Draw_SetCornerIdMode(QkGetBool(args, 0));
}

const BuiltinRow kCornerIdRows[] = {
    {"shader_enable_corner_id", F_ShaderEnableCornerId, 1},
};

const BuiltinRow kSizeRows[] = {
    {"texture_get_width", F_TextureGetWidth, 1},
    {"texture_get_height", F_TextureGetHeight, 1},
    {"texture_preload", F_TexturePreload, 1},
    {"texture_set_priority", F_TextureSetPriority, 2},
};

const BuiltinRow kRows[] = {
    {"texture_global_scale", F_TextureGlobalScale, 1},
    {"texture_get_uvs", F_TextureGetUvs, 1},
};

}  // namespace

BuiltinGroup TextureHelper_Builtins() { return BuiltinGroup_Of(kRows); }
BuiltinGroup Texture_SizeBuiltins() { return BuiltinGroup_Of(kSizeRows); }
BuiltinGroup CornerId_Builtins() { return BuiltinGroup_Of(kCornerIdRows); }
