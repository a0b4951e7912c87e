// Prints every difference between two saved states to the console: the frame,
// the length, then instance by instance, field by field and down through
// variables, arrays, structs, methods, animation curves, channels and points,
// each line naming the instance's position, its object and the path of the
// value ("varMap.hp[2]"). Used when re-simulating a frame gave another
// checksum; it changes nothing in the game.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_set>

#include "runtime/value/rvalue.h"

struct ArrayRef;
class CAnimCurve;
class CAnimCurveChannel;
class CCurvePoint;
class QkObjectBase;
struct VariableMap;

namespace Rollback {

class StateDiff {
 public:
  void DiffStates(const uint8_t* base, int32_t baseLength, const uint8_t* rollback, int32_t rollbackLength);

  void DiffVariableMaps(int32_t position, const char* object, const std::string& path, const VariableMap* base,
                        const VariableMap* rollback);
  void DiffValues(int32_t position, const char* object, const std::string& path, const RValue* base,
                  const RValue* rollback);
  void DiffArrays(int32_t position, const char* object, const std::string& path, ArrayRef* base, ArrayRef* rollback);
  void DiffObjects(int32_t position, const char* object, const std::string& path, QkObjectBase* base,
                   QkObjectBase* rollback);
  void DiffAnimCurves(int32_t position, const char* object, const std::string& path, const CAnimCurve* base,
                      const CAnimCurve* rollback);
  void DiffAnimCurveChannels(int32_t position, const char* object, const std::string& path,
                             const CAnimCurveChannel* base, const CAnimCurveChannel* rollback);
  void DiffCurvePoints(int32_t position, const char* object, const std::string& path, const CCurvePoint* base,
                       const CCurvePoint* rollback);

 private:
  // The value slots compared so far, one set per side.
  std::unordered_set<const void*> seenBase_;
  std::unordered_set<const void*> seenRollback_;
  // The bound selves of the methods compared, as values (stable addresses).
  std::deque<RValue> selves_;
};

}  // namespace Rollback
