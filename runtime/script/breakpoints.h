// The bytecode breakpoint table: where the debugger link has replaced an
// instruction word by the break word (0xFFFF0000) and the word it replaced, so
// that both can be swapped back and forth. The debugger link adds and removes
// entries; the interpreter's breakpoint handler looks them up. Main thread.
#pragma once

#include <cstdint>

struct BreakpointEntry {
  uint32_t savedWord;  // the instruction word the break word replaced
  uint64_t address;    // of the instruction word; kBreakpointFree marks a free entry
  int32_t value;       // the debugger link's value
  void* data;          // the debugger link's data (its condition)
};

constexpr uint64_t kBreakpointFree = 0xFFFFFFFFull;
constexpr int32_t kBreakpointCount = 256;
// Entries below this index take part in lookups and insertions.
constexpr int32_t kBreakpointSearchable = 255;

extern BreakpointEntry g_Breakpoints[kBreakpointCount];
// Read by the interpreter's debug loop; reset by Breakpoints_Clear.
extern int32_t g_BreakpointsPending;
// Set by the debugger link while breakpoints must stay lifted.
extern bool g_BreakpointsSuspended;

// Every entry free with saved word 0, and the pending count 0 (start-up).
void Breakpoints_Clear();
// The same without touching the pending count.
void Breakpoints_ClearEntries();
// The first of entries 0..254 at that address, or null.
BreakpointEntry* Breakpoints_Find(uint64_t address);
// Adds (or reuses) an entry for the instruction word at address, keeping the word
// there now; its index, or -1 when entries 0..254 are all taken.
int32_t Breakpoints_Add(uint32_t* address, int32_t value, void* data);
// Puts every saved word back.
void Breakpoints_Lift();
// Writes the break word at every entry's address, unless suspended.
void Breakpoints_Arm();
