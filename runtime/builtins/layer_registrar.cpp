// The "Orvo.." layer family of the builtin registration: the layer builtins that
// are built, then the names of those still to come.
#include "runtime/builtins/builtin_family_stubs.h"
#include "runtime/builtins/layer_builtins.h"

void Layer_RegisterBuiltins() {
  Builtin_AddRows(kLayerBuiltins, kLayerBuiltinCount);
  Builtin_AddRows(kLayerTargetRoomBuiltins, kLayerTargetRoomBuiltinCount);
  Builtin_AddRows(kLayerActivationBuiltins, kLayerActivationBuiltinCount);
  Builtin_AddStubNames(kStubNamesLayer);
}
