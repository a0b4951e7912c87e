// Sequence and animation-curve names as asset lookup reads them. Stub until
// sequences land: name tables that tests fill.
#pragma once

#include <cstdint>
#include <vector>

// First index with exactly that name (-1), whether the index names one, its
// name (null when none), every index ascending.
struct SequenceManager {
  static int32_t Find(const char* name);
  static bool Exists(int32_t index);
  static const char* GetName(int32_t index);
  static void ListIds(std::vector<int32_t>* out);
};

struct AnimCurveManager {
  static int32_t Find(const char* name);
  static bool Exists(int32_t index);
  static const char* GetName(int32_t index);
  static void ListIds(std::vector<int32_t>* out);
};

void SequenceNamesStub_SetSequence(int32_t index, const char* name);
void SequenceNamesStub_SetCurve(int32_t index, const char* name);
void SequenceNamesStub_Reset();
