// A value in the byte form a data type gives it, shared by typed writes and fills.
#pragma once

#include <cstdint>

#include "runtime/value/rvalue.h"

struct BufferEncoded {
  uint8_t bytes[8];
  const uint8_t* p = bytes;  // the bytes, or the text of a string
  int64_t n = 0;
};

// False for an unknown type or a string without text. `fillForm`: u16 and u32
// take the signed 32-bit getter, as fills do.
bool Buffer_EncodeValue(int32_t type, const RValue* value, BufferEncoded* e, bool fillForm);
