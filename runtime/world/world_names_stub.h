// Names of backgrounds (tile sets) as asset lookup reads them, and the
// motion-planning grid table's usage. Stub until backgrounds and motion planning
// land: a name table that tests fill; no grids.
#pragma once

#include <cstdint>
#include <vector>

// First index with exactly that name (-1), whether the index names one, its
// name ("<undefined>" when none) and every index ascending.
int32_t Background_Find(const char* name);
bool Background_Exists(int32_t index);
const char* Background_GetName(int32_t index);
void Background_List(std::vector<int32_t>* out);

int32_t MpGrid_GetUsage(int32_t* highest, int32_t* slots);

void WorldNamesStub_SetBackground(int32_t index, const char* name);
void WorldNamesStub_Reset();
