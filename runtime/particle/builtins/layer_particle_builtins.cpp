// Particle-system layer elements: the particle system makes and removes them; these
// builtins find one by name, tell which system and instance it stands for, and set
// or read the transform and colour it carries. Registered with the layer family.
#include <type_traits>

#include "runtime/particle/particle_system.h"
#include "runtime/run/builtins/layer_builtin_support.h"
#include "runtime/run/builtins/layer_builtins.h"
#include "runtime/run/layer.h"
#include "runtime/run/room.h"
#include "runtime/script/script_table.h"

namespace {

constexpr int32_t kSystemInstanceTag = 0x04000004;
constexpr int32_t kSystemAssetTag = 0x0100000B;

// Looks the element up in the target room by the id in args[0]. The cast relies on the lookup
// being limited to LAYER_ELEMENT_PARTICLES, and callers test for null before they use the pointer.
CLayerParticleElement* Element(const RValue* args) {
  return static_cast<CLayerParticleElement*>(
      LayerBuiltin_Element(Layer_GetTargetRoom(), QkGetInt32(args, 0), LAYER_ELEMENT_PARTICLES));
}

// True when argc is right. Callers set their fallback result first, so a wrong count can simply
// return.
bool Count(int argc, int expected) { return !Builtin_WrongCount(argc, expected, Function_GetName(g_CurrentBuiltin)); }

template <auto Field, auto Read>
void F_Set(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  // The setter's result is -1 in all cases, so a script cannot tell from it whether the element
  // was found.
  RValue_SetReal(&result, -1);
  if (!Count(argc, 2)) return;
  CLayerParticleElement* e = Element(args);
  // Read before the null test, so a bad value is handled the same way whether or not the element
  // exists.
  const auto value = Read(args, 1);
  // decltype of e->*Field is a reference type; it has to be stripped so that the cast names the
  // field's own type.
  if (e != nullptr) e->*Field = static_cast<std::remove_reference_t<decltype(e->*Field)>>(value);
}

template <auto Field, int Default>
void F_Get(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (!Count(argc, 1)) return;
  // From here on a missing element answers Default (1 for the two scales, 0 for the rest), while a
  // wrong count has already left with -1.
  RValue_SetReal(&result, Default);
  if (const CLayerParticleElement* e = Element(args)) RValue_SetReal(&result, double(e->*Field));
}

void F_GetId(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetReal(&result, -1);
  if (Count(argc, 2)) LayerBuiltin_IdOfNamed(result, args, LAYER_ELEMENT_PARTICLES);
}

void F_GetInstance(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  // A missing element still gives a reference of the instance kind, with index -1, not a plain
  // number.
  RValue_SetRef(&result, kSystemInstanceTag, -1);
  if (!Count(argc, 1)) return;
  if (const CLayerParticleElement* e = Element(args)) RValue_SetRef(&result, kSystemInstanceTag, e->systemHandle);
}

void F_GetSystem(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetRef(&result, kSystemAssetTag, -1);
  if (!Count(argc, 1)) return;
  const CLayerParticleElement* e = Element(args);
  // The element holds only a live system's handle, so the asset is found in two steps: handle to
  // system, then system to asset_index. A handle of -1, or one whose system is gone, leaves the
  // reference at -1.
  if (e == nullptr || e->systemHandle == -1) return;
  if (const ParticleSystemInstance* system = ParticleSystem_Get(e->systemHandle)) {
    RValue_SetRef(&result, kSystemAssetTag, system->asset_index);
  }
}

using P = CLayerParticleElement;

}  // namespace

// A const at namespace scope is local to its file unless declared extern, which is what lets other
// files link to the table and its count.
extern const BuiltinRow kLayerParticleBuiltins[] = {
    {"layer_particle_xscale", F_Set<&P::xscale, QkGetFloat>, 2},
    {"layer_particle_yscale", F_Set<&P::yscale, QkGetFloat>, 2},
    {"layer_particle_angle", F_Set<&P::angle, QkGetFloat>, 2},
    {"layer_particle_blend", F_Set<&P::blend, QkGetInt32>, 2},
    {"layer_particle_alpha", F_Set<&P::alpha, QkGetFloat>, 2},
    {"layer_particle_x", F_Set<&P::x, QkGetFloat>, 2},
    {"layer_particle_y", F_Set<&P::y, QkGetFloat>, 2},
    {"layer_particle_get_id", F_GetId, 2},
    {"layer_particle_get_instance", F_GetInstance, 1},
    {"layer_particle_get_system", F_GetSystem, 1},
    {"layer_particle_get_xscale", F_Get<&P::xscale, 1>, 1},
    {"layer_particle_get_yscale", F_Get<&P::yscale, 1>, 1},
    {"layer_particle_get_angle", F_Get<&P::angle, 0>, 1},
    {"layer_particle_get_blend", F_Get<&P::blend, 0>, 1},
    {"layer_particle_get_alpha", F_Get<&P::alpha, 0>, 1},
    {"layer_particle_get_x", F_Get<&P::x, 0>, 1},
    {"layer_particle_get_y", F_Get<&P::y, 0>, 1},
};
extern const size_t kLayerParticleBuiltinCount = sizeof(kLayerParticleBuiltins) / sizeof(kLayerParticleBuiltins[0]);
