// RefString: the reference-counted text record that string values share.
#pragma once

#include <cstdint>

struct RefString {
  char* text;        // zero-terminated; null for an empty record
  int32_t refcount;  // values holding the record
  int32_t size;      // length without the terminator; bit 31 set: text not owned
};

// True when the record owns its text (compiled-code constants do not).
inline bool RefString_OwnsText(const RefString* s) { return s->size >= 0; }
// Length in bytes whatever the ownership bit says.
inline int32_t RefString_Length(const RefString* s) { return s->size & 0x7FFFFFFF; }

// Drops one reference (safe from any thread); the last one frees the owned text
// and the record.
void RefString_Release(RefString* s);

// "MemoryManagerMutex": the engine mutex for code that must hold string records
// still across several steps. Lock makes the mutex first when it is missing.
void StringMutex_Create();
void StringMutex_Lock();
void StringMutex_Unlock();
