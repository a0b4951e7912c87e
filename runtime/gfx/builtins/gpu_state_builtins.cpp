/*
 * Gives scripts their gpu_* calls for render states, texture sampling, blending, fog, depth and
 * scissor. A typical setter checks its argument count, converts the script value to a uint32_t and
 * stores it in g_States; the matching getter reads the store and undoes the conversion. Simple
 * calls are rows of constexpr tables, served by one template instantiated per row, while the rest
 * have functions of their own. Depth, sprite culling and the scissor bypass g_States and go
 * through GR_ and Graphics functions. MakeRows joins all rows in a fixed order, and Gpu_Builtins
 * builds that list once and hands out a view of it.
 */
#include "runtime/gfx/builtins/gpu_state_builtins.h"

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "runtime/builtins/builtin_support.h"
#include "runtime/data/ds_event_maps.h"
#include "runtime/data/ds_map.h"
#include "runtime/data/ds_tables.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/render_state.h"
#include "runtime/platform/console.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/struct.h"

// Gives the functions here the one signature that BuiltinRow can point to. The two CInstance
// pointers stay unnamed because no function here uses them, and maybe_unused covers those that
// ignore the result or the arguments.
#define BUILTIN(name)                                                                           \
  void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue* args)

namespace {

// Number of texture stages served, so valid stages are 0 to 7. It bounds the setters for all
// stages, the range checks of the _ext calls and the per-stage keys of the exported map.
constexpr int kStages = 8;

// Float states share the uint32_t slots of g_States, so they are stored as their bit pattern, not
// as a rounded number: 1.0f becomes 0x3F800000. The memcpy copies the bits without breaking the
// aliasing rules that a pointer cast would.
uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}
// Inverse of FloatBits. Use it only on states stored as floats; on a plain integer state it would
// yield a meaningless tiny number.
float BitsFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// ---- render states as the ds_map export names them ----
struct StateKey {
  // Text a script sees in the map. F_GetState writes it and F_SetStateFromMap looks it up again,
  // so changing a key breaks maps that scripts build by hand.
  const char* key;
  int32_t state;
  // Tells both directions of the map how to treat the 32 bits: as a float pattern when true, as an
  // integer when false. It has to agree with how the setter of that state stores its value.
  bool isFloat;
};
// Keys here are matched whole. A state that is not listed is neither exported nor set through the
// map.
constexpr StateKey kStateKeys[] = {
    {"blendenable", kRS_BlendEnable, false},          {"ztestenable", kRS_ZTestEnable, false},
    {"zfunc", kRS_ZFunc, false},                      {"zwriteenable", kRS_ZWriteEnable, false},
    {"fogenable", kRS_FogEnable, false},              {"fogcolor", kRS_FogColour, false},
    {"fogstart", kRS_FogStart, true},                 {"fogend", kRS_FogEnd, true},
    {"cullmode", kRS_CullMode, false},                {"srcblend", kRS_SrcBlend, false},
    {"destblend", kRS_DestBlend, false},              {"srcblendalpha", kRS_SrcBlendAlpha, false},
    {"destblendalpha", kRS_DestBlendAlpha, false},    {"sepalphaenable", kRS_SepAlphaEnable, false},
    {"colorwriteenable", kRS_ColourWriteEnable, false}, {"alphatestenable", kRS_AlphaTestEnable, false},
    {"alphatestref", kRS_AlphaRef, false},            {"alphatestfunc", kRS_AlphaFunc, false},
    {"stencilenable", kRS_StencilEnable, false},      {"stencilfunc", kRS_StencilFunc, false},
    {"stencilref", kRS_StencilRef, false},            {"stencilreadmask", kRS_StencilReadMask, false},
    {"stencilwritemask", kRS_StencilWriteMask, false}, {"stencilfail", kRS_StencilFail, false},
    {"stencilzfail", kRS_StencilZFail, false},        {"stencilpass", kRS_StencilPass, false},
};
// These keys are prefixes: the stage number is appended, so addressu becomes addressu0 to
// addressu7. No key may be the start of another, because F_SetStateFromMap takes the first prefix
// that fits.
constexpr StateKey kSamplerKeys[] = {
    {"magfilter", kSS_MagFilter, false}, {"minfilter", kSS_MinFilter, false}, {"mipfilter", kSS_MipFilter, false},
    {"addressu", kSS_AddressU, false},   {"addressv", kSS_AddressV, false},   {"mipmip", kSS_MinMip, true},
    {"maxmip", kSS_MaxMip, true},        {"mipbias", kSS_MipBias, true},      {"maxaniso", kSS_MaxAniso, false},
    {"mipenable", kSS_MipEnable, false},
};

// ---- one-argument render-state setters ----
enum class Value { Int, Bool, CmpFunc, StencilOp };
// One row describes a whole builtin: the script name, the state it writes, how the argument is
// read and checked, and the complete message for a wrong argument count.
struct StateSetter {
  const char* name;
  int32_t state;
  Value value;
  const char* countError;
};
// F_SetState reads a row by its index, and MakeRows sorts the resulting builtins by kSetterOrder.
// The order in this table is therefore free, but a new row also needs its name in kSetterOrder or
// it is never registered.
constexpr StateSetter kStateSetters[] = {
    {"gpu_set_stencil_enable", kRS_StencilEnable, Value::Bool, "gpu_set_stencil_enable() - should be passed a single parameter"},
    {"gpu_set_stencil_func", kRS_StencilFunc, Value::CmpFunc, "gpu_set_stencil_func() - should be given a single parameter"},
    {"gpu_set_stencil_ref", kRS_StencilRef, Value::Int, "gpu_set_stencil_ref() - should be given a single parameter"},
    {"gpu_set_stencil_read_mask", kRS_StencilReadMask, Value::Int, "gpu_set_stencil_read_mask() - should be given a single parameter"},
    {"gpu_set_stencil_write_mask", kRS_StencilWriteMask, Value::Int, "gpu_set_stencil_write_mask() - should be given a single parameter"},
    {"gpu_set_stencil_fail", kRS_StencilFail, Value::StencilOp, "gpu_set_stencil_fail() - should be passed a single parameter"},
    {"gpu_set_stencil_depth_fail", kRS_StencilZFail, Value::StencilOp, "gpu_set_stencil_depth_fail() - should be passed a single parameter"},
    {"gpu_set_stencil_pass", kRS_StencilPass, Value::StencilOp, "gpu_set_stencil_pass() - should be passed a single parameter"},
    {"gpu_set_blendenable", kRS_BlendEnable, Value::Int, "gpu_set_blendenable() - wrong number of parameters (takes a single true/false parameter)"},
    {"gpu_set_ztestenable", kRS_ZTestEnable, Value::Int, "gpu_set_ztestenable() - wrong number of parameters (takes a single true/false parameter)"},
    {"gpu_set_zfunc", kRS_ZFunc, Value::Int, "gpu_set_zfunc() - should be passed a single parameter"},
    {"gpu_set_zwriteenable", kRS_ZWriteEnable, Value::Bool, "gpu_set_zwriteenable() - wrong number of parameters (takes a single true/false parameter)"},
    {"gpu_set_cullmode", kRS_CullMode, Value::Int, "gpu_set_cullmode() - should be passed a single parameter"},
    {"gpu_set_alphatestenable", kRS_AlphaTestEnable, Value::Bool, "gpu_set_alphatestenable() - wrong number of parameters (takes a single true/false parameter)"},
    {"gpu_set_alphatestref", kRS_AlphaRef, Value::Int, "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)"},
};

// A builtin's signature has no room for user data, so the row index is compiled in as a template
// argument and each row gets a function of its own.
template <int Row>
BUILTIN(F_SetState) {
  const StateSetter& r = kStateSetters[Row];
  // Set before any check, and not changed later: the setter returns -1 to the script on success as
  // well as after an error.
  Result_SetReal(result, -1);
  if (argc != 1) {
    Code_Error("%s", r.countError);
    return;
  }
  uint32_t v = 0;
  if (r.value == Value::Bool) {
    v = QkGetBool(args, 0) ? 1 : 0;
  } else {
    const int32_t i = QkGetInt32(args, 0);
    // Comparison functions and stencil operations are both numbered 1 to 8, so 0 and 9 are
    // refused. The check runs on the signed value, before the cast, and returns with the state
    // unchanged.
    if (r.value == Value::CmpFunc && (i < 1 || i > 8)) {
      Code_Error("Invalid argument cmp_func - should be one of the cmpfunc_* constants");
      return;
    }
    if (r.value == Value::StencilOp && (i < 1 || i > 8)) {
      Code_Error("Invalid argument stencil_op - should be one of the stencilop_* constants");
      return;
    }
    // A negative integer wraps here: -1 is stored as 0xFFFFFFFF, and a getter that reads it as
    // unsigned returns 4294967295.
    v = static_cast<uint32_t>(i);
  }
  g_States.SetRenderState(r.state, v);
}

// ---- sampler setters: every stage, or one stage ----
enum class Sampler { Filter, Repeat, Int, Float, Aniso };
// Each row yields two builtins: name sets all stages and nameExt sets the stage given as its first
// argument. The error texts are stored whole because the name they mention can differ from the
// name of the row.
struct SamplerSetter {
  const char* name;
  const char* nameExt;
  int32_t state;
  Sampler value;
  const char* countError;
  const char* extError;
};
// Unlike kStateSetters, this table is registered in its own order, name before nameExt for each
// row. Inserting or moving a row therefore shifts the function indices of the rows after it. The
// texfilter and tex_filter spellings, and likewise texrepeat and tex_repeat, write the same
// states.
constexpr SamplerSetter kSamplerSetters[] = {
    {"gpu_set_texfilter", "gpu_set_texfilter_ext", kSS_MagFilter, Sampler::Filter, "gpu_set_texfilter() - should be passed a single parameter", "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"},
    {"gpu_set_texrepeat", "gpu_set_texrepeat_ext", kSS_AddressU, Sampler::Repeat, "gpu_set_texrepeat() - should be passed a single parameter", "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)"},
    {"gpu_set_tex_filter", "gpu_set_tex_filter_ext", kSS_MagFilter, Sampler::Filter, "gpu_set_texfilter() - should be passed a single parameter", "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"},
    {"gpu_set_tex_repeat", "gpu_set_tex_repeat_ext", kSS_AddressU, Sampler::Repeat, "gpu_set_texrepeat() - should be passed a single parameter", "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)"},
    {"gpu_set_tex_mip_filter", "gpu_set_tex_mip_filter_ext", kSS_MipFilter, Sampler::Int, "gpu_set_texmipfilter() - should be passed a single parameter", "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)"},
    {"gpu_set_tex_mip_bias", "gpu_set_tex_mip_bias_ext", kSS_MipBias, Sampler::Float, "gpu_set_texmipbias() - should be passed a single parameter", "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)"},
    {"gpu_set_tex_min_mip", "gpu_set_tex_min_mip_ext", kSS_MinMip, Sampler::Float, "gpu_set_texminmip() - should be passed a single parameter", "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)"},
    {"gpu_set_tex_max_mip", "gpu_set_tex_max_mip_ext", kSS_MaxMip, Sampler::Float, "gpu_set_texmaxmip() - should be passed a single parameter", "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)"},
    {"gpu_set_tex_max_aniso", "gpu_set_tex_max_aniso_ext", kSS_MaxAniso, Sampler::Aniso, "gpu_set_texmaxaniso() - should be passed a single parameter", "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)"},
    {"gpu_set_tex_mip_enable", "gpu_set_tex_mip_enable_ext", kSS_MipEnable, Sampler::Int, "gpu_set_texmipenable() - should be passed a single parameter", "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)"},
};

// Stores the value of args[at] into the stages [first, last); false when it is refused.
bool StoreSampler(const SamplerSetter& r, const RValue* args, int at, int first, int last) {
  // The value is converted once, before the loop, so a refused value leaves all stages as they
  // were and never only some of them.
  uint32_t v = 0;
  switch (r.value) {
    case Sampler::Filter:
    case Sampler::Repeat: {
      const bool on = QkGetBool(args, at);
      // The two flags are encoded in opposite ways: filtering on is stored as 1, while repeat on
      // is stored as 0 and repeat off as 1. SamplerValue undoes this with v == 1 and v == 0.
      v = r.value == Sampler::Filter ? (on ? 1 : 0) : (on ? 0 : 1);
      break;
    }
    case Sampler::Int: v = static_cast<uint32_t>(QkGetInt32(args, at)); break;
    case Sampler::Float: v = FloatBits(QkGetFloat(args, at)); break;
    case Sampler::Aniso: {
      const int32_t i = QkGetInt32(args, at);
      // Out of range goes to the console as a message and does not raise a Code_Error, so no
      // script error comes from this check.
      if (i < 1 || i > 16) {
        g_Console->Output("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
        return false;
      }
      v = static_cast<uint32_t>(i);
      break;
    }
  }
  // Filter and address settings come in pairs.
  const bool pair = r.value == Sampler::Filter || r.value == Sampler::Repeat;
  // The range is half open: (0, kStages) covers stages 0 to 7, and (stage, stage + 1) covers just
  // one. Callers must have checked the bounds already.
  for (int s = first; s < last; ++s) {
    g_States.SetSamplerState(s, r.state, v);
    // The partner state is reached as r.state + 1, so this depends on the numbering of the kSS_
    // constants. The partner of the magnification filter and that of the U address must directly
    // follow them, or the value lands in another state.
    if (pair) g_States.SetSamplerState(s, r.state + 1, v);
  }
  return true;
}

// Takes one value and applies it to all eight stages; F_GetSampler later reports stage 0 as their
// representative.
template <int Row>
BUILTIN(F_SetSampler) {
  const SamplerSetter& r = kSamplerSetters[Row];
  Result_SetReal(result, -1);
  if (argc != 1) {
    Code_Error("%s", r.countError);
    return;
  }
  // The returned bool is not needed, since the script result is already -1 whether or not the
  // value was accepted.
  StoreSampler(r, args, 0, 0, kStages);
}

// Arguments are (stage, value), so the value is read from index 1 here and from index 0 in
// F_SetSampler.
template <int Row>
BUILTIN(F_SetSamplerExt) {
  const SamplerSetter& r = kSamplerSetters[Row];
  Result_SetReal(result, -1);
  if (argc != 2) {
    Code_Error("%s", r.extError);
    return;
  }
  const int32_t stage = QkGetInt32(args, 0);
  // The anisotropy's range is checked, and reported, before the stage.
  if (r.value == Sampler::Aniso) {
    const int32_t v = QkGetInt32(args, 1);
    if (v < 1 || v > 16) {
      g_Console->Output("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
      return;
    }
  }
  // A stage outside 0 to 7 is ignored without an error. This test is what keeps StoreSampler
  // within the stage range.
  if (stage < 0 || stage >= kStages) return;
  StoreSampler(r, args, 1, stage, stage + 1);
}

// ---- getters without arguments ----
enum class Read { Flag, Unsigned };
// Read::Flag turns any non-zero state into 1, while Read::Unsigned returns the stored number. Flag
// matters where the setter stores a plain integer: gpu_set_blendenable(5) stores 5, and
// gpu_get_blendenable returns 1.
struct StateGetter {
  const char* name;
  int32_t state;
  Read read;
};
// As with kStateSetters, the order is free because kGetterOrder decides the registration, and a
// name missing there leaves the getter unregistered.
constexpr StateGetter kStateGetters[] = {
    {"gpu_get_stencil_enable", kRS_StencilEnable, Read::Flag},   {"gpu_get_stencil_func", kRS_StencilFunc, Read::Unsigned},
    {"gpu_get_stencil_ref", kRS_StencilRef, Read::Unsigned},     {"gpu_get_stencil_read_mask", kRS_StencilReadMask, Read::Unsigned},
    {"gpu_get_stencil_write_mask", kRS_StencilWriteMask, Read::Unsigned},
    {"gpu_get_stencil_fail", kRS_StencilFail, Read::Unsigned},   {"gpu_get_stencil_depth_fail", kRS_StencilZFail, Read::Unsigned},
    {"gpu_get_stencil_pass", kRS_StencilPass, Read::Unsigned},   {"gpu_get_blendenable", kRS_BlendEnable, Read::Flag},
    {"gpu_get_ztestenable", kRS_ZTestEnable, Read::Flag},        {"gpu_get_zfunc", kRS_ZFunc, Read::Unsigned},
    {"gpu_get_zwriteenable", kRS_ZWriteEnable, Read::Flag},      {"gpu_get_cullmode", kRS_CullMode, Read::Unsigned},
    {"gpu_get_blendmode_src", kRS_SrcBlend, Read::Unsigned},     {"gpu_get_blendmode_dest", kRS_DestBlend, Read::Unsigned},
    {"gpu_get_blendmode_srcalpha", kRS_SrcBlendAlpha, Read::Unsigned},
    {"gpu_get_blendmode_destalpha", kRS_DestBlendAlpha, Read::Unsigned},
    {"gpu_get_alphatestenable", kRS_AlphaTestEnable, Read::Flag}, {"gpu_get_alphatestref", kRS_AlphaRef, Read::Unsigned},
};

// Shared guard of the getters without arguments. It raises the script error itself, so a caller
// only has to return, leaving whatever default it has already put in the result.
bool NoArguments(int argc, const char* name, const char* words = "arguments") {
  if (argc == 0) return true;
  Code_Error("%s() - shouldn't take any %s", name, words);
  return false;
}

// Shares its name with the map export further down, which is not a template. F_GetState<Row> names
// this one and plain F_GetState the other.
template <int Row>
BUILTIN(F_GetState) {
  const StateGetter& r = kStateGetters[Row];
  Result_SetReal(result, 0);
  if (!NoArguments(argc, r.name)) return;
  const uint32_t v = g_States.GetRenderState(r.state);
  Result_SetReal(result, r.read == Read::Flag ? (v != 0 ? 1.0 : 0.0) : static_cast<double>(v));
}

// ---- sampler getters of stage 0 and of a given stage ----
struct SamplerGetter {
  const char* name;
  const char* nameExt;
  int32_t state;
  int kind;  // 0 filter flag, 1 repeat flag, 2 int, 3 float
  // Result when the argument count is wrong or, for the _ext form, when the stage is outside 0 to
  // 7. It is 0 for the filter and repeat flags and -1 for the rest.
  double preset;
  const char* countError;
  const char* extError;
};
// The registration follows this table's order, two builtins per row, so a moved row changes
// function indices.
constexpr SamplerGetter kSamplerGetters[] = {
    {"gpu_get_texfilter", "gpu_get_texfilter_ext", kSS_MagFilter, 0, 0, "gpu_get_texfilter() - shouldn't take any arguments", "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"},
    {"gpu_get_texrepeat", "gpu_get_texrepeat_ext", kSS_AddressU, 1, 0, "gpu_get_texrepeat() - shouldn't take any arguments", "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"},
    {"gpu_get_tex_filter", "gpu_get_tex_filter_ext", kSS_MagFilter, 0, 0, "gpu_get_texfilter() - shouldn't take any arguments", "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"},
    {"gpu_get_tex_repeat", "gpu_get_tex_repeat_ext", kSS_AddressU, 1, 0, "gpu_get_texrepeat() - shouldn't take any arguments", "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"},
    {"gpu_get_tex_mip_filter", "gpu_get_tex_mip_filter_ext", kSS_MipFilter, 2, -1, "gpu_get_texmipfilter() - shouldn't take any arguments", "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index"},
    {"gpu_get_tex_mip_bias", "gpu_get_tex_mip_bias_ext", kSS_MipBias, 3, -1, "gpu_get_texmipbias() - shouldn't take any parameters", "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index"},
    {"gpu_get_tex_min_mip", "gpu_get_tex_min_mip_ext", kSS_MinMip, 3, -1, "gpu_get_texminmip() - shouldn't take any parameters", "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index"},
    {"gpu_get_tex_max_mip", "gpu_get_tex_max_mip_ext", kSS_MaxMip, 3, -1, "gpu_get_texmaxmip() - shouldn't take any parameters", "gpu_get_texmaxmip_ext() - should take stage index"},
    {"gpu_get_tex_max_aniso", "gpu_get_tex_max_aniso_ext", kSS_MaxAniso, 2, -1, "gpu_get_texmaxaniso() - shouldn't take any parameters", "gpu_get_texmaxaniso_ext() - should take stage index"},
    {"gpu_get_tex_mip_enable", "gpu_get_tex_mip_enable_ext", kSS_MipEnable, 2, -1, "gpu_get_texmipenable() - shouldn't take any parameters", "gpu_get_texmipenable_ext() - should take stage index"},
};

// Turns a stored sampler state back into the script's number according to kind. The stage is not
// checked here: F_GetSampler passes 0 and F_GetSamplerExt tests the range first.
double SamplerValue(const SamplerGetter& r, int32_t stage) {
  const uint32_t v = g_States.GetSamplerState(stage, r.state);
  switch (r.kind) {
    case 0: return v == 1 ? 1.0 : 0.0;
    case 1: return v == 0 ? 1.0 : 0.0;
    case 2: return static_cast<double>(v);
    // Kind 3 lands here: the slot holds a float's bits, so a plain cast would turn a bias of 1.0
    // into 1065353216.
    default: return BitsFloat(v);
  }
}

template <int Row>
BUILTIN(F_GetSampler) {
  const SamplerGetter& r = kSamplerGetters[Row];
  Result_SetReal(result, r.preset);
  if (argc != 0) {
    Code_Error("%s", r.countError);
    return;
  }
  Result_SetReal(result, SamplerValue(r, 0));
}

template <int Row>
BUILTIN(F_GetSamplerExt) {
  const SamplerGetter& r = kSamplerGetters[Row];
  Result_SetReal(result, r.preset);
  if (argc != 1) {
    Code_Error("%s", r.extError);
    return;
  }
  const int32_t stage = QkGetInt32(args, 0);
  // An invalid stage raises no error; the script just gets the preset back.
  if (stage >= 0 && stage < kStages) Result_SetReal(result, SamplerValue(r, stage));
}

// ---- blending ----
uint32_t EquationCode(int32_t script) {
  // Maps the script's blend equation numbers 1 to 5 to the stored codes 0 to 4, which are in
  // another order: 2 becomes 4 and 5 becomes 2. Script value 1 and unknown values fall to the
  // default, code 0.
  switch (script) {
    case 2: return 4;
    case 3: return 1;
    case 4: return 3;
    case 5: return 2;
    default: return 0;
  }
}
double EquationScript(uint32_t code) {
  // Indexed by the stored code, this is the exact inverse of EquationCode: script 4 is stored as
  // 3, and kScript[3] is 4 again. Change the two together. A code above 4 reads as 1, the script
  // number of code 0.
  static const double kScript[5] = {1, 3, 5, 4, 2};
  return code <= 4 ? kScript[code] : 1;
}

// Writes colour factors, alpha factors and the separation flag together, so no factor of an
// earlier mode is left behind. The blend equations are not touched.
void Blend(uint32_t src, uint32_t dest, uint32_t srcAlpha, uint32_t destAlpha, bool separate) {
  g_States.SetRenderState(kRS_SrcBlend, src);
  g_States.SetRenderState(kRS_DestBlend, dest);
  g_States.SetRenderState(kRS_SrcBlendAlpha, srcAlpha);
  g_States.SetRenderState(kRS_DestBlendAlpha, destAlpha);
  g_States.SetRenderState(kRS_SepAlphaEnable, separate ? 1 : 0);
}

BUILTIN(F_SetBlendmode) {
  Result_SetReal(result, -1);
  if (argc != 1) {
    Code_Error("gpu_set_blendmode() - should be passed a single parameter");
    return;
  }
  // The start values are mode 0, and the cases change only what differs. Mode 1 keeps source 5 and
  // sets destination 2; mode 4 uses 2 and 2 with equation code 3. An unknown mode therefore acts
  // like mode 0 and raises no error.
  uint32_t src = 5, dest = 6, eq = 0;
  switch (QkGetInt32(args, 0)) {
    case 1: dest = 2; break;
    case 2: dest = 4; break;
    case 3: src = 1, dest = 4; break;
    case 4: src = 2, dest = 2, eq = 3; break;
    case 5: dest = 2, eq = 2; break;
    default: break;
  }
  g_States.SetRenderState(kRS_SrcBlend, src);
  // The alpha factors are kept equal to the colour factors even though separation is switched off
  // below, because F_GetBlendmode returns -1 when the two pairs differ.
  g_States.SetRenderState(kRS_SrcBlendAlpha, src);
  g_States.SetRenderState(kRS_DestBlend, dest);
  g_States.SetRenderState(kRS_DestBlendAlpha, dest);
  // The equation is written for each mode, so leaving mode 4 or 5 also puts it back to code 0.
  // These are stored codes already, not script numbers, and must not go through EquationCode.
  g_States.SetRenderState(kRS_BlendEquation, eq);
  g_States.SetRenderState(kRS_BlendEquationAlpha, eq);
  g_States.SetRenderState(kRS_SepAlphaEnable, 0);
}

// The n values of a several-value setter: n arguments, or one array of `size`
// elements (at least `size` when `atLeast`). False after the error.
bool Values(int argc, RValue* args, int n, bool atLeast, const char* countError, const char* arrayError,
            std::vector<RValue>* out) {
  // A single argument is taken to be the array form, since n is never 1 here. A lone number thus
  // gets the array error, not the count error.
  if (argc == 1) {
    const ArrayRef* a = RValue_Kind(&args[0]) == VALUE_ARRAY ? args[0].arr : nullptr;
    if (a == nullptr || (atLeast ? a->length < n : a->length != n)) {
      Code_Error("%s", arrayError);
      return false;
    }
    // Only the first n elements are copied, so with atLeast an array of 5 passed for 2 values is
    // accepted and its last 3 are ignored.
    out->assign(a->items, a->items + n);
    return true;
  }
  if (argc != n) {
    Code_Error("%s", countError);
    return false;
  }
  // Copying the plain arguments too lets callers read v[0] to v[n - 1] without caring which form
  // the script used.
  out->assign(args, args + n);
  return true;
}

BUILTIN(F_SetBlendmodeExt) {
  Result_SetReal(result, -1);
  std::vector<RValue> v;
  if (!Values(argc, args, 2, true, "gpu_set_blendmode_ext() - should be passed two parameters",
              "gpu_set_blendmode_ext() - invalid array (must be 2 values)", &v)) {
    return;
  }
  const auto src = static_cast<uint32_t>(QkGetInt32(v.data(), 0));
  const auto dest = static_cast<uint32_t>(QkGetInt32(v.data(), 1));
  // The same pair is given for colour and alpha, which also lets F_GetBlendmode recognise it:
  // factors 5 and 2 set here read back as mode 1.
  Blend(src, dest, src, dest, false);
}

BUILTIN(F_SetBlendmodeExtSepalpha) {
  Result_SetReal(result, -1);
  std::vector<RValue> v;
  if (!Values(argc, args, 4, false, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
              "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)", &v)) {
    return;
  }
  // Order of the four values is colour source, colour destination, alpha source, alpha
  // destination, the same order F_GetBlendmodeExtSepalpha returns.
  Blend(static_cast<uint32_t>(QkGetInt32(v.data(), 0)), static_cast<uint32_t>(QkGetInt32(v.data(), 1)),
        static_cast<uint32_t>(QkGetInt32(v.data(), 2)), static_cast<uint32_t>(QkGetInt32(v.data(), 3)), true);
}

BUILTIN(F_SetBlendequation) {
  Result_SetReal(result, -1);
  if (argc != 1) {
    Code_Error("gpu_set_blendequation() - should be passed a single parameter");
    return;
  }
  const uint32_t code = EquationCode(QkGetInt32(args, 0));
  g_States.SetRenderState(kRS_BlendEquation, code);
  g_States.SetRenderState(kRS_BlendEquationAlpha, code);
  // This flag is shared by the factors and the equations, so the last call decides. Setting one
  // common equation ends a separation begun by F_SetBlendmodeExtSepalpha, although its alpha
  // factors stay stored.
  g_States.SetRenderState(kRS_SepAlphaEnable, 0);
}

BUILTIN(F_SetBlendequationSepalpha) {
  Result_SetReal(result, -1);
  if (argc != 2) {
    Code_Error("gpu_set_blendequation() - should be passed two parameters");
    return;
  }
  g_States.SetRenderState(kRS_BlendEquation, EquationCode(QkGetInt32(args, 0)));
  g_States.SetRenderState(kRS_BlendEquationAlpha, EquationCode(QkGetInt32(args, 1)));
  // Switches separation on for the factors too, so whatever alpha factors are stored at this point
  // come into use.
  g_States.SetRenderState(kRS_SepAlphaEnable, 1);
}

BUILTIN(F_SetColourwriteenable) {
  Result_SetReal(result, -1);
  std::vector<RValue> v;
  if (!Values(argc, args, 4, false, "gpu_set_colourwriteenable() - should be passed four parameters",
              "gpu_set_colourwriteenable() - invalid array (must be 4 values)", &v)) {
    return;
  }
  uint32_t mask = 0;
  // Value i sets bit i, and any non-zero number counts as on: (1, 1, 1, 0) gives 1 + 2 + 4 = 7.
  // F_GetColourwriteenable takes the mask apart in the same order.
  for (int i = 0; i < 4; ++i) mask |= (QkGetInt32(v.data(), i) != 0 ? 1u : 0u) << i;
  g_States.SetRenderState(kRS_ColourWriteEnable, mask);
}

BUILTIN(F_SetFog) {
  Result_SetReal(result, -1);
  std::vector<RValue> v;
  if (!Values(argc, args, 4, false, "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))",
              "gpu_set_fog() - invalid array (must be 4 values)", &v)) {
    return;
  }
  const int32_t enable = QkGetInt32(v.data(), 0);
  g_States.SetRenderState(kRS_FogEnable, static_cast<uint32_t>(enable));
  // Switching fog off leaves colour, start and end as they were, although all four values must
  // still be passed to get this far.
  if (enable == 0) return;
  // Drops the top byte the script passed and forces it to 0xFF, so 0x123456 is stored as
  // 0xFF123456.
  g_States.SetRenderState(kRS_FogColour, 0xFF000000u | (QkGetUint32(v.data(), 1) & 0xFFFFFFu));
  // Start and end are marked as floats in kStateKeys and F_GetFog decodes them with BitsFloat, so
  // they have to be stored as bit patterns.
  g_States.SetRenderState(kRS_FogStart, FloatBits(QkGetFloat(v.data(), 2)));
  g_States.SetRenderState(kRS_FogEnd, FloatBits(QkGetFloat(v.data(), 3)));
}

BUILTIN(F_SetDepth) {
  Result_SetReal(result, -1);
  if (argc != 1) {
    Code_Error("gpu_set_depth() - wrong number of parameters (takes a single numeric parameter)");
    return;
  }
  // Depth is held outside g_States, so neither the exported state map nor the state getters
  // include it; F_GetDepth asks the drawing code.
  GR_SetDepth(QkGetFloat(args, 0));
}

BUILTIN(F_SetSpriteCull) {
  Result_SetReal(result, -1);
  if (argc != 1) {
    Code_Error("gpu_set_sprite_cull() - should be given a single parameter");
    return;
  }
  GR_SetSpriteCulling(QkGetBool(args, 0));
}

BUILTIN(F_GetDepth) {
  Result_SetReal(result, 0);
  if (NoArguments(argc, "gpu_get_depth")) Result_SetReal(result, GR_Draw_GetDepth());
}

BUILTIN(F_GetSpriteCull) {
  Result_SetReal(result, 0);
  if (NoArguments(argc, "gpu_get_sprite_cull")) Result_SetReal(result, GR_SpriteCulling() ? 1 : 0);
}

// Makes the result a new array holding the given numbers in order. If no array can be made it
// returns without writing any element.
void RealArray(RValue& result, std::initializer_list<double> values) {
  ArrayRef* a = Array_NewValue(&result, static_cast<int32_t>(values.size()));
  if (a == nullptr) return;
  int32_t i = 0;
  for (double d : values) RValue_SetReal(&a->items[i++], d);
}

BUILTIN(F_GetFog) {
  RealArray(result, {g_States.GetRenderState(kRS_FogEnable) != 0 ? 1.0 : 0.0,
                     static_cast<double>(g_States.GetRenderState(kRS_FogColour)),
                     BitsFloat(g_States.GetRenderState(kRS_FogStart)), BitsFloat(g_States.GetRenderState(kRS_FogEnd))});
}

BUILTIN(F_GetBlendmode) {
  Result_SetReal(result, -1);
  if (!NoArguments(argc, "gpu_get_blendmode")) return;
  const uint32_t src = g_States.GetRenderState(kRS_SrcBlend);
  const uint32_t dest = g_States.GetRenderState(kRS_DestBlend);
  // A mode number can describe only one pair of factors, so when colour and alpha differ the
  // answer stays -1.
  if (src != g_States.GetRenderState(kRS_SrcBlendAlpha) || dest != g_States.GetRenderState(kRS_DestBlendAlpha)) return;
  // Works backwards from the factor pair: 5 and 6 give mode 0, 5 and 2 give 1, 5 and 4 give 2, 1
  // and 4 give 3. The pairs exclude each other, so the order of the tests does not matter, and
  // other pairs leave -1.
  double mode = -1;
  if (src == 5 && dest == 6) mode = 0;
  if (src == 5 && dest == 2) mode = 1;
  if (src == 5 && dest == 4) mode = 2;
  if (src == 1 && dest == 4) mode = 3;
  Result_SetReal(result, mode);
}

BUILTIN(F_GetBlendmodeExt) {
  Result_SetReal(result, -1);
  if (!NoArguments(argc, "gpu_get_blendmode_ext")) return;
  // The explicit double conversions are required: a braced list of double does not accept a
  // uint32_t variable, as that counts as narrowing.
  RealArray(result, {double(g_States.GetRenderState(kRS_SrcBlend)), double(g_States.GetRenderState(kRS_DestBlend))});
}

BUILTIN(F_GetBlendmodeExtSepalpha) {
  Result_SetReal(result, -1);
  if (!NoArguments(argc, "gpu_get_blendmode_ext_sepalpha")) return;
  RealArray(result, {double(g_States.GetRenderState(kRS_SrcBlend)), double(g_States.GetRenderState(kRS_DestBlend)),
                     double(g_States.GetRenderState(kRS_SrcBlendAlpha)),
                     double(g_States.GetRenderState(kRS_DestBlendAlpha))});
}

BUILTIN(F_GetBlendequation) {
  Result_SetReal(result, 0);
  if (NoArguments(argc, "gpu_get_blendequation")) {
    Result_SetReal(result, EquationScript(g_States.GetRenderState(kRS_BlendEquation)));
  }
}

BUILTIN(F_GetBlendequationSepalpha) {
  Result_SetReal(result, -1);
  if (!NoArguments(argc, "gpu_get_blendequation_sepalpha")) return;
  RealArray(result, {EquationScript(g_States.GetRenderState(kRS_BlendEquation)),
                     EquationScript(g_States.GetRenderState(kRS_BlendEquationAlpha))});
}

BUILTIN(F_GetColourwriteenable) {
  Result_SetReal(result, 0);
  if (!NoArguments(argc, "gpu_get_colorwriteenable_r")) return;
  const uint32_t m = g_States.GetRenderState(kRS_ColourWriteEnable);
  // Returns bits 0 to 3 as separate 0 or 1 values, so a mask of 7 becomes [1, 1, 1, 0], which
  // F_SetColourwriteenable accepts back as its array form.
  RealArray(result, {double(m & 1), double((m >> 1) & 1), double((m >> 2) & 1), double((m >> 3) & 1)});
}

BUILTIN(F_PushState) { g_States.SaveStates(); }
BUILTIN(F_PopState) { g_States.RestoreStates(false); }

// Exports the listed states into a new ds_map and returns its index: 26 render states and 10
// sampler states for 8 stages, 106 entries in all. Nothing here destroys the map again, so it
// lives on after the call for the script to use.
BUILTIN(F_GetState) {
  Result_SetReal(result, -1);
  // Held until the function returns, so it spans both creating the map and filling it through the
  // raw pointer.
  DsLock lock;
  const int32_t index = CreateDsMap();
  CDS_Map* map = DS_GetMap(index);
  // Without a map the result stays -1, which a script can tell from an index.
  if (map == nullptr) return;
  for (const StateKey& k : kStateKeys) {
    const uint32_t v = g_States.GetRenderState(k.state);
    map->AddKeyValue(k.key, nullptr, k.isFloat ? double(BitsFloat(v)) : double(v));
  }
  for (const StateKey& k : kSamplerKeys) {
    for (int s = 0; s < kStages; ++s) {
      // The longest key has 9 characters, so with one stage digit and the terminator 11 bytes are
      // used.
      char key[32];
      std::snprintf(key, sizeof key, "%s%d", k.key, s);
      const uint32_t v = g_States.GetSamplerState(s, k.state);
      map->AddKeyValue(key, nullptr, k.isFloat ? double(BitsFloat(v)) : double(v));
    }
  }
  Result_SetReal(result, index);
}

// Inverse of the conversion in F_GetState: isFloat has to come from the same table row, or a float
// state would receive an integer. The value is passed as an argument list of one, hence index 0.
uint32_t StateValue(const RValue* value, bool isFloat) {
  return isFloat ? FloatBits(QkGetFloat(value, 0)) : static_cast<uint32_t>(QkGetInt32(value, 0));
}

BUILTIN(F_SetStateFromMap) {
  Result_SetReal(result, -1);
  if (argc != 1) {
    Code_Error("gpu_set_state() - wrong number of arguments - should take ds_map");
    return;
  }
  // Taken before the map is looked up and kept during the walk, because both the map pointer and
  // the node pointers are used across calls.
  DsLock lock;
  CDS_Map* map = DS_GetMap(QkGetInt32(args, 0));
  if (map == nullptr) {
    Code_Error("gpu_set_state() - ds_map index is invalid");
    return;
  }
  for (const DsMapNode* n = map->FirstNode(); n != nullptr; n = map->NextNode(n)) {
    // Map keys can be of other types or hold no text; such entries are skipped so that strcmp
    // never gets a null pointer.
    if (RValue_Kind(&n->key) != VALUE_STRING || n->key.str == nullptr || n->key.str->text == nullptr) continue;
    const char* key = n->key.str->text;
    bool done = false;
    // Whole names are tried first. An entry that matches here skips the prefix search, and one
    // that matches neither table is ignored, so a script may keep its own entries in the map.
    // States absent from the map keep their current values.
    for (const StateKey& k : kStateKeys) {
      if (std::strcmp(key, k.key) == 0) {
        g_States.SetRenderState(k.state, StateValue(&n->value, k.isFloat));
        done = true;
        break;
      }
    }
    if (done) continue;
    for (const StateKey& k : kSamplerKeys) {
      const size_t length = std::strlen(k.key);
      if (std::strncmp(key, k.key, length) != 0) continue;
      // The digits after the prefix are the stage: for addressu3 the prefix has 8 characters and
      // atoi reads 3. A key without digits gives 0, so plain addressu sets stage 0.
      g_States.SetSamplerState(std::atoi(key + length), k.state, StateValue(&n->value, k.isFloat));
      break;
    }
  }
}

// Accepts either four numbers or one struct with the members x, y, w and h, the form F_GetScissor
// returns, so a saved scissor can be passed straight back.
BUILTIN(F_SetScissor) {
  // Comes before the change so that drawing queued so far is sent under the old scissor. It runs
  // even if the arguments turn out to be unusable.
  Graphics::Flush();
  int32_t r[4];
  if (argc >= 1 && RValue_Kind(&args[0]) == VALUE_OBJECT) {
    static const char* const kNames[4] = {"x", "y", "w", "h"};
    for (int i = 0; i < 4; ++i) {
      const RValue* m = args[0].obj->FindMember(kNames[i]);
      // All four values are collected before SetScissor is called, so a struct lacking one member
      // changes nothing. Neither this nor too few arguments raises a script error.
      if (m == nullptr) return;
      r[i] = RValue_ToInt32(m);
    }
  } else {
    if (argc < 4) return;
    for (int i = 0; i < 4; ++i) r[i] = QkGetInt32(args, i);
  }
  Graphics::SetScissor(r[0], r[1], r[2], r[3]);
}

BUILTIN(F_GetScissor) {
  int32_t x = 0, y = 0, w = 0, h = 0;
  Graphics::GetScissor(&x, &y, &w, &h);
  QkObjectBase* s = Struct_New();
  // Without a struct the result is left as the caller passed it in.
  if (s == nullptr) return;
  s->AddIntMember("x", x, 0);
  s->AddIntMember("y", y, 0);
  s->AddIntMember("w", w, 0);
  s->AddIntMember("h", h, 0);
  Result_SetObject(result, s);
}

// Calls Make<0>::Add, Make<1>::Add and so on up to the table's last row. The fold over the comma
// operator runs strictly left to right, so the rows are added in table order, which the sampler
// tables rely on for their function indices.
template <template <int> class Make, size_t... I>
void AddRows(std::vector<BuiltinRow>* rows, std::index_sequence<I...>) {
  (Make<int(I)>::Add(rows), ...);
}

template <int Row>
struct StateSetterRow {
  static void Add(std::vector<BuiltinRow>* rows) { rows->push_back({kStateSetters[Row].name, F_SetState<Row>, 1}); }
};
// Adds the pair for one table row, the plain form with 1 argument and then the _ext form with 2.
// The order of these two calls is part of the registration order.
template <int Row>
struct SamplerSetterRow {
  static void Add(std::vector<BuiltinRow>* rows) {
    rows->push_back({kSamplerSetters[Row].name, F_SetSampler<Row>, 1});
    rows->push_back({kSamplerSetters[Row].nameExt, F_SetSamplerExt<Row>, 2});
  }
};
template <int Row>
struct StateGetterRow {
  static void Add(std::vector<BuiltinRow>* rows) { rows->push_back({kStateGetters[Row].name, F_GetState<Row>, 0}); }
};
template <int Row>
struct SamplerGetterRow {
  // The anisotropy getters are registered one argument above what they take.
  static void Add(std::vector<BuiltinRow>* rows) {
    // Makes the registered counts 1 and 2 for anisotropy and 0 and 1 for the other rows. The
    // functions still do their own check of argc against 0 and 1.
    const int32_t extra = kSamplerGetters[Row].state == kSS_MaxAniso ? 1 : 0;
    rows->push_back({kSamplerGetters[Row].name, F_GetSampler<Row>, extra});
    rows->push_back({kSamplerGetters[Row].nameExt, F_GetSamplerExt<Row>, 1 + extra});
  }
};

// The family's registration order (the function indices compiled code
// resolves); the sampler rows follow their tables' order.
constexpr const char* kSetterOrder[] = {
    "gpu_set_sprite_cull",       "gpu_set_stencil_enable",         "gpu_set_stencil_func",
    "gpu_set_stencil_ref",       "gpu_set_stencil_read_mask",      "gpu_set_stencil_write_mask",
    "gpu_set_stencil_fail",      "gpu_set_stencil_depth_fail",     "gpu_set_stencil_pass",
    "gpu_set_blendenable",       "gpu_set_depth",                  "gpu_set_ztestenable",
    "gpu_set_zfunc",             "gpu_set_zwriteenable",           "gpu_set_fog",
    "gpu_set_cullmode",          "gpu_set_blendmode",              "gpu_set_blendmode_ext",
    "gpu_set_blendmode_ext_sepalpha", "gpu_set_blendequation",     "gpu_set_blendequation_sepalpha",
    "gpu_set_colorwriteenable",  "gpu_set_colourwriteenable",      "gpu_set_alphatestenable",
    "gpu_set_alphatestref",
};
// Getters have a list of their own because the sampler setters are registered between the two
// groups. New names change the indices of all that follow.
constexpr const char* kGetterOrder[] = {
    "gpu_get_sprite_cull",         "gpu_get_stencil_enable",     "gpu_get_stencil_func",
    "gpu_get_stencil_ref",         "gpu_get_stencil_read_mask",  "gpu_get_stencil_write_mask",
    "gpu_get_stencil_fail",        "gpu_get_stencil_depth_fail", "gpu_get_stencil_pass",
    "gpu_get_blendenable",         "gpu_get_depth",              "gpu_get_ztestenable",
    "gpu_get_zfunc",               "gpu_get_zwriteenable",       "gpu_get_fog",
    "gpu_get_cullmode",            "gpu_get_blendmode",          "gpu_get_blendmode_ext",
    "gpu_get_blendmode_ext_sepalpha", "gpu_get_blendmode_src",   "gpu_get_blendmode_dest",
    "gpu_get_blendmode_srcalpha",  "gpu_get_blendmode_destalpha", "gpu_get_blendequation",
    "gpu_get_blendequation_sepalpha", "gpu_get_colorwriteenable", "gpu_get_colourwriteenable",
    "gpu_get_alphatestenable",     "gpu_get_alphatestref",
};

// The rows of `rows` named by `order`, in that order.
void AddInOrder(const std::vector<BuiltinRow>& rows, const char* const* first, const char* const* last,
                std::vector<BuiltinRow>* out) {
  // The outer loop runs over the names, so the output takes their order and not that of rows. A
  // name without a row adds nothing, and a row whose name is not listed is dropped silently, so
  // both sides must be kept in step.
  for (const char* const* name = first; name != last; ++name) {
    for (const BuiltinRow& r : rows) {
      if (std::strcmp(r.name, *name) == 0) out->push_back(r);
    }
  }
}

std::vector<BuiltinRow> MakeRows() {
  // Written in any order, since AddInOrder sorts them afterwards. The last number is the
  // registered argument count; -1 is used for builtins that accept more than one form, such as
  // gpu_set_fog with four values or one array.
  std::vector<BuiltinRow> setters = {
      {"gpu_set_sprite_cull", F_SetSpriteCull, 1},
      {"gpu_set_depth", F_SetDepth, 1},
      {"gpu_set_fog", F_SetFog, -1},
      {"gpu_set_blendmode", F_SetBlendmode, 1},
      {"gpu_set_blendmode_ext", F_SetBlendmodeExt, -1},
      {"gpu_set_blendmode_ext_sepalpha", F_SetBlendmodeExtSepalpha, -1},
      {"gpu_set_blendequation", F_SetBlendequation, 1},
      {"gpu_set_blendequation_sepalpha", F_SetBlendequationSepalpha, 1},
      {"gpu_set_colorwriteenable", F_SetColourwriteenable, -1},
      {"gpu_set_colourwriteenable", F_SetColourwriteenable, -1},
  };
  // The index sequence takes its length from the table, so a new table row is instantiated without
  // a change here.
  AddRows<StateSetterRow>(&setters, std::make_index_sequence<std::size(kStateSetters)>());
  std::vector<BuiltinRow> getters = {
      {"gpu_get_sprite_cull", F_GetSpriteCull, 0},
      {"gpu_get_depth", F_GetDepth, 0},
      {"gpu_get_fog", F_GetFog, 0},
      {"gpu_get_blendmode", F_GetBlendmode, 0},
      {"gpu_get_blendmode_ext", F_GetBlendmodeExt, 0},
      {"gpu_get_blendmode_ext_sepalpha", F_GetBlendmodeExtSepalpha, 0},
      {"gpu_get_blendequation", F_GetBlendequation, 0},
      {"gpu_get_blendequation_sepalpha", F_GetBlendequationSepalpha, 0},
      {"gpu_get_colorwriteenable", F_GetColourwriteenable, 0},
      {"gpu_get_colourwriteenable", F_GetColourwriteenable, 0},
  };
  AddRows<StateGetterRow>(&getters, std::make_index_sequence<std::size(kStateGetters)>());

  // The blocks are joined in a fixed sequence: state setters, sampler setters, state getters,
  // sampler getters, then the others. Function indices depend on it, so swapping two blocks
  // renumbers the builtins in them.
  std::vector<BuiltinRow> rows;
  AddInOrder(setters, std::begin(kSetterOrder), std::end(kSetterOrder), &rows);
  AddRows<SamplerSetterRow>(&rows, std::make_index_sequence<std::size(kSamplerSetters)>());
  AddInOrder(getters, std::begin(kGetterOrder), std::end(kGetterOrder), &rows);
  AddRows<SamplerGetterRow>(&rows, std::make_index_sequence<std::size(kSamplerGetters)>());
  const BuiltinRow others[] = {
      {"gpu_push_state", F_PushState, 0},       {"gpu_pop_state", F_PopState, 0},
      {"gpu_get_state", F_GetState, 0},         {"gpu_set_state", F_SetStateFromMap, 1},
      {"gpu_set_scissor", F_SetScissor, -1},    {"gpu_get_scissor", F_GetScissor, 0},
  };
  rows.insert(rows.end(), std::begin(others), std::end(others));
  return rows;
}

}  // namespace

BuiltinGroup Gpu_Builtins() {
  // Built on the first call and kept for the life of the program. The returned group points into
  // this vector, so the vector must not be changed or made non-static; the names in it are string
  // literals and stay valid as well.
  static const std::vector<BuiltinRow> rows = MakeRows();
  return BuiltinGroup{rows.data(), rows.size()};
}
