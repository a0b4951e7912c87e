// Point tests of one target asked many times in a row, as the game's sensors
// ask them while swept a pixel at a time: instance_position and
// position_meeting with the builtins' results and errors. An array of instance
// references is read once into the instances its ids name, and read again
// whenever an instance list changed or the array holds other elements; each
// instance's flags, tree and box are read at every test, as the builtins read
// them (or, while the caller holds the world still, once per sweep). Any other
// target takes the builtins' own path at every test.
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

  // Between Hold and Release the caller promises that nothing the tests read
  // changes but what the tests themselves change: no script code runs and no
  // candidate is moved, recoloured, resized or destroyed (a sensor swept a pixel
  // at a time). The kept instances' flags, trees, sprites and boxes are then
  // read at the first test and kept until Release.
  void Hold() {
    m_held = true;
    m_factsTree = -1;
  }
  void Release() { m_held = false; }

  // result becomes the instance reference met first (or noone).
  void InstancePosition(RValue* result, CInstance* self, float x, float y);
  // The same answer as the instance it names (null for noone), for a caller
  // that asks at every pixel of a sweep and keeps only the last answer.
  CInstance* InstancePositionMet(CInstance* self, float x, float y);
  bool PositionMeeting(CInstance* self, CInstance* other, float x, float y);

 private:
  // An array target longer than this takes the builtins' path.
  static constexpr int32_t kMaxKept = 16;
  struct Kept {
    int64_t payload;      // the element as the array holds it (tag and id)
    CInstance* instance;  // what the id names; null when nothing
  };
  // What a held sweep keeps of a kept instance for one tree.
  enum class Answer : uint8_t { Never, Box, Whole };
  struct Facts {
    Answer answer;  // never met; met only inside the box (then the whole test); the whole test every time
    float left, top, right, bottom;  // the box, right and bottom widened as the quick miss widens them
  };
  // The facts for `tree`, read at the first test of a held sweep.
  const Facts* HeldFacts(int32_t tree);
  CInstance* Met(int32_t tree, float x, float y);

  // True when the kept instances answer for the target as it stands now.
  bool Current();
  bool Resolve();
  bool Unchanged(int32_t i) const;

  const RValue* m_target;
  const ArrayRef* m_array = nullptr;
  uint64_t m_edits = ~uint64_t(0);
  int32_t m_count = -1;
  Kept m_kept[kMaxKept];
  bool m_held = false;
  int32_t m_factsTree = -1;
  const CInstance* m_factsSelf = nullptr;  // whose tree the instance test's facts are for
  Facts m_facts[kMaxKept];
};
