// Values in saved states: a u32 kind word, then a payload by kind. Arrays are
// written once per state and then referred to by the number they were given
// (shared and cyclic arrays come back shared and cyclic). Instance references
// are written as positions in the state's id list when the writer has one.
//
// The reader refuses damaged input with a message of its own instead of
// guessing: unknown kinds and markers, numbers that name no earlier array,
// positions outside the id list, lengths the remaining bytes cannot hold, and
// nesting deeper than kMaxDepth.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/rollback/state/state_bytes.h"
#include "runtime/value/rvalue.h"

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

 private:
  bool WriteArray(StateWriter& out, ArrayRef* array);

  int32_t counter_ = 0;
  std::unordered_map<const void*, int32_t> written_;
  std::map<int32_t, int32_t> instanceMap_;
  std::string error_;
};

class ValueReader {
 public:
  static constexpr int32_t kMaxDepth = 200;

  explicit ValueReader(const std::vector<int32_t>& instanceIds) : ids_(instanceIds) {}
  // Reads one value into out (which the caller frees); false with the reader's
  // error on damaged input, out then holds undefined or a partial value.
  bool Read(StateReader& in, RValue* out) { return ReadAt(in, out, 0); }

 private:
  bool ReadAt(StateReader& in, RValue* out, int32_t depth);
  bool ReadArray(StateReader& in, RValue* out, int32_t depth);

  std::vector<int32_t> ids_;
  std::unordered_map<int32_t, ArrayRef*> arrays_;
};

}  // namespace Rollback
