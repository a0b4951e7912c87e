// Writing saved states. A value is a u32 kind word and a payload by kind.
// Arrays and objects are written once per state and then referred to by the
// number (RefID) they were given, so shared and cyclic ones come back shared
// and cyclic; instances held as struct values are written by id (the record's
// own instance as -1) and object index; instance references (kind 15) as
// positions in the state's id list, or undefined when they name no instance of
// the section. Animation curves, channels and points carry their bodies.
//
// One instance record: flags (without the on-layer and in-tree bits), object,
// sprite, the drawing and motion fields, the bounding box (left, right, top,
// bottom), persistence, twelve alarms, the optional path and timeline, the
// mouse state, the last image number and the variables by name, in ascending
// id order. The id, layer, physics body, skeleton and sequences are not saved.
//
// A value kind a state cannot hold raises a runtime error; its kind word is
// already written and writing goes on without a payload, so the state stays
// readable.
//
// Values nest at most kMaxValueDepth deep, for the writer as for the reader: a
// value deeper than that is written as undefined and the writer reports it
// (TooDeep), and a state so written is not kept, since its reader would
// refuse it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/rollback/state/state_bytes.h"
#include "runtime/value/rvalue.h"

class CAnimCurveChannel;
class CInstance;
class QkObjectBase;
struct VariableMap;

namespace Rollback {

// Marker before every object that is not an instance, and before every array.
enum ReferenceKind : uint8_t {
  kRefNew = 0,        // first time: s32 RefID, then the contents
  kRefWritten = 1,    // s32 RefID of the earlier occurrence
  kRefRoot = 2,       // the instance whose record is being read
  kRefEmptyArray = 3  // a null array: s32 length 0
};

// Object kinds the encoding gives a body of their own.
constexpr int32_t kObjectKindAnimCurve = 11;
constexpr int32_t kObjectKindAnimCurveChannel = 12;
constexpr int32_t kObjectKindCurvePoint = 13;

// Tag of instance references in the high 32 bits of a kind-15 payload.
constexpr uint32_t kInstanceRefTag = 0x4000001;

// How deep values may nest in a state: a record's variable is at depth 1, a
// member of a struct it holds at 2, and so on.
constexpr int32_t kMaxValueDepth = 200;

class RollbackSerializer {
 public:
  // ids: the section's instance ids in record order (their positions are what
  // instance references become); empty writes raw ids.
  explicit RollbackSerializer(const std::vector<int32_t>& ids);

  void WriteInstance(StateWriter& out, CInstance* instance);
  // root: the instance whose record is being written, or null.
  void WriteValue(StateWriter& out, CInstance* root, const RValue& value);
  void WriteObject(StateWriter& out, CInstance* root, QkObjectBase* object);
  // The set variables by name in ascending id order; *count gets their number.
  void WriteVariables(StateWriter& out, CInstance* root, const VariableMap* map, int32_t* count);
  // True when nothing more is to be written (the object was written before).
  bool WriteObjectMarker(StateWriter& out, CInstance* root, const void* object);
  void WriteAnimCurveChannel(StateWriter& out, const CAnimCurveChannel* channel);
  // True once a value nested deeper than kMaxValueDepth (it was written as undefined).
  bool TooDeep() const { return tooDeep_; }

 private:
  void WriteArray(StateWriter& out, CInstance* root, ArrayRef* array);
  void WriteAnimCurve(StateWriter& out, QkObjectBase* object);
  void WriteCurvePoint(StateWriter& out, QkObjectBase* object);

  // A variable of one level's list: its id, its place in the map's order and
  // its name.
  struct Member {
    int32_t id;
    uint32_t at;
    const char* name;
    size_t length;
  };
  struct Level {
    std::vector<int32_t> ids;          // the set ids of the map being written, in map order
    std::vector<const RValue*> slots;  // their values, in the same order
    std::vector<int32_t> sortedFrom;   // the map order `sorted` was made from
    std::vector<Member> sorted;        // by ascending id
  };
  std::deque<Level> levels_;
  size_t depth_ = 0;
  int32_t valueDepth_ = 0;
  bool tooDeep_ = false;
  int32_t counter_ = 0;
  std::unordered_map<const void*, int32_t> written_;
  // (instance id, place in the section), sorted by id; a repeated id keeps its
  // last place.
  std::vector<std::pair<int32_t, int32_t>> instanceMap_;
};

// Writes s32 count and one record per managed instance of the running room;
// ids becomes their ids in record order. False when a value nested deeper than
// kMaxValueDepth: the section is then no state to keep.
bool Rollback_SerializeInstances(StateWriter& out, std::vector<int32_t>* ids);

}  // namespace Rollback
