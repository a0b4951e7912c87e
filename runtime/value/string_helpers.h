// Runtime helpers that compiled code and the runtime share for making string
// values and duplicating text through the memory manager.
#pragma once

#include <cstddef>

#include "runtime/value/rvalue.h"

// The longest text a string holds: a record's length is a 31-bit count (bit 31
// marks a text the record does not own).
constexpr size_t kLongestText = 0x7FFFFFFF;
// Whether a text of `length` bytes fits a string. When it does not, the text is
// reported as a failed allocation of length + 1 bytes (the game raises it as a
// script error), before anything is asked of the heap.
bool Memory_TextFits(size_t length);
// The two texts joined in a new memory-manager block with a NUL; its length goes
// to *total. Null when the join would not fit a string (reported as above) or
// the allocation fails.
char* Memory_JoinTexts(const char* a, size_t la, const char* b, size_t lb, size_t* total);

// out becomes a string whose new record points at the text without copying it:
// count 1, size = length with bit 31 set (null text: size 0). out's old value is
// not released (compiled code's static initialisers start from nothing).
void RValue_SetConstString(RValue* out, const char* text);
// out becomes a string with a new record holding a copy of the text (count 1);
// null text, or a text too long for a string (reported), gives an empty record.
// out's old value is not released.
void RValue_SetString(RValue* out, const char* text);
// out becomes a string with a new record that takes over text, a memory-manager
// block holding length bytes and a NUL. A length too long for a string frees the
// block and gives an empty record (reported, out set first). out's old value is
// not released.
void RValue_AdoptString(RValue* out, char* text, size_t length);
// out (a string) becomes a new record holding out's text followed by source's
// text; out's old record is released. A join too long for a string is reported
// first and leaves out as it was when the report raises (else out is empty).
void RValue_AppendString(RValue* out, const RValue* source);
// Releases what out held; out shares the record, whose count goes up by one.
void RValue_SetStringShared(RValue* out, RefString* record);

// count copies of the piece (length bytes) and a NUL in a memory-manager block;
// its length goes to *total. A count of 0 or less gives the empty text. Null when
// the result would be longer than a string holds (reported as a failed
// allocation, before anything is asked of the heap) or the allocation fails.
char* Memory_RepeatText(const char* piece, size_t length, int32_t count, size_t* total);
// A copy of the text in memory-manager memory; null for null.
char* Memory_StrDup(const char* text);
void Memory_FreeBlock(void* block);
// Offset of the first NUL within limit bytes, else limit.
size_t Memory_BoundedLength(const char* text, size_t limit);
