/*
 * Keeps the table that pairs each patched instruction address with the word it held.
 * Breakpoints_Add records an entry without patching; Breakpoints_Arm writes the break words and
 * Breakpoints_Lift the saved ones.
 */
#include "runtime/script/breakpoints.h"

#include <cstring>

#include "runtime/script/vm_opcodes.h"

BreakpointEntry g_Breakpoints[kBreakpointCount];
int32_t g_BreakpointsPending = 0;
bool g_BreakpointsSuspended = false;

namespace {

// Code words may sit at any 4-byte position of the loaded data: copied, not cast.
void WriteWord(uint64_t address, uint32_t word) { std::memcpy(reinterpret_cast<void*>(address), &word, 4); }

}  // namespace

void Breakpoints_ClearEntries() {
  for (BreakpointEntry& e : g_Breakpoints) {
    e.address = kBreakpointFree;
    e.savedWord = 0;
  }
}

// Saved words are forgotten, not written back, so armed code needs Breakpoints_Lift first.
void Breakpoints_Clear() {
  Breakpoints_ClearEntries();
  g_BreakpointsPending = 0;
}

BreakpointEntry* Breakpoints_Find(uint64_t address) {
  for (int32_t i = 0; i < kBreakpointSearchable; ++i) {
    if (g_Breakpoints[i].address == address) return &g_Breakpoints[i];
  }
  return nullptr;
}

int32_t Breakpoints_Add(uint32_t* address, int32_t value, void* data) {
  const uint64_t key = reinterpret_cast<uint64_t>(address);
  int32_t slot = -1;
  // An address already in the table keeps its entry and savedWord. Reading the word again while
  // armed would save the break word itself.
  for (int32_t i = 0; i < kBreakpointSearchable && slot < 0; ++i) {
    if (g_Breakpoints[i].address == key) slot = i;
  }
  if (slot < 0) {
    for (int32_t i = 0; i < kBreakpointSearchable && slot < 0; ++i) {
      if (g_Breakpoints[i].address == kBreakpointFree) slot = i;
    }
    if (slot < 0) return -1;
    std::memcpy(&g_Breakpoints[slot].savedWord, address, 4);
    g_Breakpoints[slot].address = key;
  }
  g_Breakpoints[slot].value = value;
  g_Breakpoints[slot].data = data;
  return slot;
}

void Breakpoints_Lift() {
  // Covers the whole table, including the last entry, which lookups skip.
  for (const BreakpointEntry& e : g_Breakpoints) {
    if (e.address != kBreakpointFree) WriteWord(e.address, e.savedWord);
  }
}

void Breakpoints_Arm() {
  if (g_BreakpointsSuspended) return;
  for (const BreakpointEntry& e : g_Breakpoints) {
    if (e.address != kBreakpointFree) WriteWord(e.address, vm::kBreakWord);
  }
}
