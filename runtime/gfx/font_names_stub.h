// Font names as asset lookup reads them. Stub until fonts land: a name table
// that tests fill.
#pragma once

#include <cstdint>
#include <vector>

// First index with exactly that name (-1), whether the index names one, its
// name ("<undefined>" when none), every index ascending, slots in use.
int32_t Font_Find(const char* name);
bool Font_Exists(int32_t index);
const char* Font_GetName(int32_t index);
void Font_List(std::vector<int32_t>* out);
int32_t Font_CountUsed();

void FontNamesStub_Set(int32_t index, const char* name);
void FontNamesStub_Reset();
