// The table of sequence assets, indexed by slot: a sequence's index is what
// scripts and sequence keys hold. Listed sequences are owned by the table.
#pragma once

#include <cstdint>
#include <vector>

class CSequence;

struct SequenceManager {
  static CSequence* GetSequence(int32_t index);
  // Lists a sequence in slot `index`, growing the table; false when taken.
  static bool PlaceSequence(CSequence* sequence, int32_t index);
  // A new sequence in the lowest empty slot.
  static CSequence* CreateSequence();
  // Empties the sequence's slot and deletes it (instances playing it start
  // afresh); nothing for null or unlisted ones.
  static void DestroySequence(CSequence* sequence);
  static int32_t Capacity();
  // Sizes an empty table to `slots` empty slots (the SEQN chunk's count).
  static void ResizeEmpty(int32_t slots);
  // Deletes every sequence and empties the table.
  static void Reset();

  // Asset lookup: first exact name, whether an index names one, its name, every index.
  static int32_t Find(const char* name);
  static bool Exists(int32_t index);
  static const char* GetName(int32_t index);
  static void ListIds(std::vector<int32_t>* out);
};
