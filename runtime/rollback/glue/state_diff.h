// Prints every difference between two saved states to the console: the frame,
// the length, then instance by instance, field by field and down through
// variables, arrays, structs and methods, each line naming the instance's
// position, its object and the path of the value ("varMap.hp[2]"). Used when
// re-simulating a frame gave another checksum; it changes nothing in the game.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

struct RValue;
struct ArrayRef;
class QkObjectBase;
struct VariableMap;

namespace Rollback {

class StateDiff {
 public:
  void DiffStates(const uint8_t* base, int32_t baseLength, const uint8_t* rollback, int32_t rollbackLength);

 private:
  void DiffVariableMaps(int32_t position, const char* object, const std::string& path, const VariableMap* a,
                        const VariableMap* b);
  void DiffValues(int32_t position, const char* object, const std::string& path, const RValue* a, const RValue* b);
  void DiffArrays(int32_t position, const char* object, const std::string& path, ArrayRef* a, ArrayRef* b);
  void DiffObjects(int32_t position, const char* object, const std::string& path, QkObjectBase* a, QkObjectBase* b);
  // False when the pair was compared before (or only one side was seen).
  bool FirstVisit(int32_t position, const char* object, const void* a, const void* b);

  std::unordered_set<const void*> seenBase_;
  std::unordered_set<const void*> seenRollback_;
};

}  // namespace Rollback
