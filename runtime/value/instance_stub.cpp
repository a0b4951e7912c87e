// Stub of instance ids and object names until CInstance and object definitions land.
#include "runtime/value/instance_stub.h"

#include <unordered_map>

namespace {
std::unordered_map<const QkObjectBase*, int32_t>& Ids() {
  static auto* ids = new std::unordered_map<const QkObjectBase*, int32_t>();
  return *ids;
}
}  // namespace

int32_t CInstance_GetId(const QkObjectBase* instance) {
  auto it = Ids().find(instance);
  return it == Ids().end() ? -1 : it->second;
}

void CInstance_StubSetId(QkObjectBase* instance, int32_t id) { Ids()[instance] = id; }

const char* Object_GetName(int32_t) { return "<undefined>"; }
