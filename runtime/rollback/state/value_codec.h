// Values in saved states: a u32 kind word, then a payload by kind. Arrays,
// structs and methods are written once per state and then referred to by the
// number they were given (shared and cyclic ones come back shared and cyclic);
// instances held as struct values are written by id, the record's own instance
// as -1. Instance references are written as positions in the state's id list
// when the writer has one.
//
// The reader refuses damaged input with a message of its own instead of
// guessing: unknown kinds and markers, numbers that name no earlier array,
// positions outside the id list, lengths the remaining bytes cannot hold, and
// nesting deeper than kMaxDepth.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/rollback/state/state_bytes.h"
#include "runtime/value/rvalue.h"

class CInstance;
class QkObjectBase;

namespace Rollback {

// Marker before every array.
enum ReferenceKind : uint8_t {
  kRefNew = 0,       // first time: s32 number, then the contents
  kRefWritten = 1,   // s32 number of the earlier occurrence
  kRefRoot = 2,      // the instance whose record is being read
  kRefEmptyArray = 3 // a null array: s32 length 0
};

// Tag of instance references in the high 32 bits of a kind-15 payload.
constexpr uint32_t kInstanceRefTag = 0x4000001;

class ValueWriter {
 public:
  // instanceIds: the id list in record order; empty writes raw ids.
  explicit ValueWriter(const std::vector<int32_t>& instanceIds);
  // False (with Error()) for kinds a state cannot hold; the kind word is written.
  bool Write(StateWriter& out, const RValue& value);
  const std::string& Error() const { return error_; }
  // The instance whose record is being written (written as id -1 when held).
  void SetRoot(CInstance* root) { root_ = root; }

 private:
  bool WriteArray(StateWriter& out, ArrayRef* array);
  bool WriteObject(StateWriter& out, QkObjectBase* object);
  // Writes the object's set members by name, in ascending id order.
  bool WriteMembers(StateWriter& out, QkObjectBase* object);
  // True when the object was written before (its number is then written).
  bool WriteMarker(StateWriter& out, const void* identity);
  bool Unsupported(const char* what, uint32_t kind);

  int32_t counter_ = 0;
  std::unordered_map<const void*, int32_t> written_;
  // (instance id, place in the section), sorted by id; a repeated id keeps its
  // last place.
  std::vector<std::pair<int32_t, int32_t>> instanceMap_;
  CInstance* root_ = nullptr;
  std::string error_;
};

class ValueReader {
 public:
  static constexpr int32_t kMaxDepth = 200;

  explicit ValueReader(const std::vector<int32_t>& instanceIds) : ids_(instanceIds) {}
  // Reads one value into out (which the caller frees); false with the reader's
  // error on damaged input, out then holds undefined or a partial value.
  bool Read(StateReader& in, RValue* out) { return ReadAt(in, out, 0); }
  // The instance whose record is being read (id -1 and the root marker name it).
  void SetRoot(CInstance* root) { root_ = root; }
  // Instances held as struct values whose id named no instance: they read as
  // a struct value without object. One line per reference, for the caller.
  const std::vector<std::string>& MissingInstances() const { return missing_; }

 private:
  bool ReadAt(StateReader& in, RValue* out, int32_t depth);
  bool ReadArray(StateReader& in, RValue* out, int32_t depth);
  bool ReadObject(StateReader& in, RValue* out, int32_t depth);
  bool ReadMembers(StateReader& in, QkObjectBase* object, int32_t depth);
  bool ReadMethod(StateReader& in, RValue* out, int32_t depth);
  bool NumberFree(StateReader& in, int32_t number);

  std::vector<int32_t> ids_;
  std::unordered_map<int32_t, ArrayRef*> arrays_;
  std::unordered_map<int32_t, QkObjectBase*> objects_;
  CInstance* root_ = nullptr;
  std::vector<std::string> missing_;
};

}  // namespace Rollback
