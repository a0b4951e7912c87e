// The base64, MD5 and SHA-1 builtins of the "Orvo.." family.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/value/rvalue.h"

class CInstance;

void F_Base64Encode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Base64Decode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Md5StringUnicode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Md5StringUtf8(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Md5File(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Sha1StringUnicode(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Sha1StringUtf8(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Sha1File(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The "unicode" form of a text that the *_string_unicode builtins hash: one
// 16-bit unit per code point below 0x10000, two units (low half, then high half
// of the code point) above, each unit as two little-endian bytes.
std::string Hash_SixteenBitForm(const char* text);
