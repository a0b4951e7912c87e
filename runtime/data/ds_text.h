// The text encoding of data structures: upper-case hex of a little-endian byte
// stream holding a version tag (kind x 100 + revision), the structure's header
// fields and its values, each a u32 kind followed by a payload by kind.
//
// Readers accept what earlier revisions wrote (tags ending in 1 and 2), are
// lenient with truncated data (fields past the end read as 0 or "") and refuse a
// damaged text: a header or array count larger than the rest of the data could
// hold (every value takes at least 4 bytes), or arrays nested too deeply. A
// refused text allocates nothing beyond the size of the text itself.
#pragma once

#include <cstdint>

#include "runtime/data/ds_gc_proxy.h"
#include "runtime/value/rvalue.h"

class CStream;

// Value-encoding versions passed to the readers.
enum DsValueVersion : int {
  DS_VALUE_CURRENT = 0,   // tags ending in 3
  DS_VALUE_LEGACY = 1,    // the readers' legacy flag: kind, real, string -> the string
  DS_VALUE_ROWS = 2,      // tags ending in 1: arrays as rows, few kinds
  DS_VALUE_ROWS_OR_PLAIN = 3,  // tags ending in 2
};

// Appends one value encoding. Kinds without an encoding write their kind alone
// and print "Attempting to WriteValue for unsupported type %d\n".
void WriteValue(CStream* stream, const RValue* value);

// A structure text being read: the stream and what the rest of it may still
// claim. Counts are charged against the budget before anything is allocated.
struct DsTextReader {
  // Reads the hex text into a stream of its own and the tag from it.
  explicit DsTextReader(const char* text);
  // Reads values from the rest of a stream the caller keeps.
  DsTextReader(CStream* stream, int version);
  ~DsTextReader();
  DsTextReader(const DsTextReader&) = delete;
  DsTextReader& operator=(const DsTextReader&) = delete;

  // The tag (first u32).
  int32_t tag = 0;
  CStream* stream;
  bool ownsStream;
  int version = DS_VALUE_CURRENT;
  int64_t budget = 0;  // values the rest of the text may still ask for
  int depth = 0;
  bool damaged = false;

  // Chooses the version for the tag (its last digit) unless legacy is set.
  void SelectVersion(bool legacy);
  // A u32 header field.
  uint32_t ReadU32();
  // Charges `n` value slots; false (and damaged) when the text cannot hold them.
  bool Take(int64_t n);
  // Reads one value into *out (released first). False when the text is damaged.
  bool ReadValue(RValue* out);
  // Reads one value into a structure's slot, making the structure's proxy first
  // when the value needs it.
  bool ReadInto(RValue* slot, DS_GCProxy** proxy, int32_t kindCode, void* structure);
  // Reads n values into consecutive slots. *counted (when given) counts each slot
  // before it is filled, so the structure's collector proxy sees what is read.
  bool ReadValues(RValue* slots, uint32_t n, int32_t* counted, DS_GCProxy** proxy, int32_t kindCode,
                  void* structure);
};

// ReadValue(out, stream, version): out is released, then receives the value.
// False when the data is damaged (out is then undefined).
bool ReadValue(RValue* out, CStream* stream, int version);

// Starts a structure text: a stream holding the tag.
CStream* DS_BeginText(int32_t tag);
// Finishes it: the hex text (memory-manager memory) and the stream freed.
char* DS_EndText(CStream* stream);
