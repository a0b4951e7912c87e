// Before a rollback game changes rooms: persistent managed instances that keep
// a reference to an instance outside the room's managed set would have that
// reference saved as undefined from then on, silently. This check warns on the
// console for each such reference, naming the variable that holds it.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

class CInstance;

namespace Rollback {

class ReferenceCheck {
 public:
  explicit ReferenceCheck(const std::vector<CInstance*>& managed);
  // Every set variable of the instance, with the instance as root.
  void VisitVariables(CInstance* instance);

 private:
  std::unordered_set<int32_t> ids_;
  std::unordered_set<const void*> visited_;
};

// Checks the persistent managed instances of the running room.
void Rollback_CheckRoomReferences();

}  // namespace Rollback
