// Point tests of one target asked many times in a row, as the game's sensors
// ask them while swept a pixel at a time: instance_position and
// position_meeting with the builtins' results and errors. An array of instance
// references is read once into the instances its ids name, and read again
// whenever an instance list changed or the array holds other elements; each
// instance's flags, tree and box are read at every test, as the builtins read
// them. Any other target takes the builtins' own path at every test.
#pragma once

#include <cstdint>

class CInstance;
struct ArrayRef;
struct RValue;

class PointProbeTarget {
 public:
  explicit PointProbeTarget(const RValue* target) : m_target(target) {}
  PointProbeTarget(const PointProbeTarget&) = delete;
  PointProbeTarget& operator=(const PointProbeTarget&) = delete;

  // True when the target is an array whose instances are kept and none of them
  // is `instance` (what a caller that moves that instance needs to know before
  // it tests without moving it).
  bool KeptWithout(const CInstance* instance);

  // result becomes the instance reference met first (or noone).
  void InstancePosition(RValue* result, CInstance* self, float x, float y);
  bool PositionMeeting(CInstance* self, CInstance* other, float x, float y);

 private:
  // An array target longer than this takes the builtins' path.
  static constexpr int32_t kMaxKept = 16;
  struct Kept {
    int64_t payload;      // the element as the array holds it (tag and id)
    CInstance* instance;  // what the id names; null when nothing
  };
  // True when the kept instances answer for the target as it stands now.
  bool Current();
  bool Resolve();
  bool Unchanged(int32_t i) const;

  const RValue* m_target;
  const ArrayRef* m_array = nullptr;
  uint64_t m_edits = ~uint64_t(0);
  int32_t m_count = -1;
  Kept m_kept[kMaxKept];
};
