// The language table of the game data's LANG chunk: text keys and, per language,
// a name, a region and one text per key. The texts stay in the game data; only
// the arrays are the table's. A current-language index selects one language.
#pragma once

#include <cstddef>
#include <cstdint>

// Builds the table from the chunk (replacing any earlier one). A chunk without
// languages or entries leaves the table empty and the current index -1; a
// damaged one keeps what lies inside it and is reported.
bool LANG_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize);
// Frees the arrays; the table is empty again.
void Language_Free();

int32_t Language_Count();
int32_t Language_EntryCount();
int32_t Language_Current();
// Key k's text, and language l's text for key k (null: none or out of range).
const char* Language_Key(int32_t entry);
const char* Language_Text(int32_t language, int32_t entry);

// Selects by name and region: the first language of that name with that region,
// else the last of that name with an empty region, else the first of that name;
// no language of that name selects language 0. Nothing for a missing argument or
// an empty table.
void Language_Select(const char* name, const char* region);
// The current language's name and region (null for none); false when the index
// lies outside the table.
bool Language_GetCurrent(const char** name, const char** region);
