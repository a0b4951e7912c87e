// Chunk readers of the compiled code's data: the code table, the variable and
// function reference chains (patched in place with the ids the names get) and the
// renumbering of old-format bytecode. Each reader takes (chunk data, length,
// block, block size) and checks every count, offset and chain against them.
#pragma once

#include <cstddef>
#include <cstdint>

// Pre-scan: prints "Code_Load()\n", marks that code exists and, unless code
// loading is off, keeps the code table.
bool CODE_KeepTable(const uint8_t* chunk, uint32_t length, uint8_t* block, size_t blockSize);
// Pre-scan: prints "VARI_Load()\n", reads the chunk and keeps it.
bool VARI_PreScan(const uint8_t* chunk, uint32_t length, uint8_t* block, size_t blockSize);
bool CODE_Load(const uint8_t* chunk, uint32_t length, uint8_t* block, size_t blockSize);
bool VARI_Load(const uint8_t* chunk, uint32_t length, uint8_t* block, size_t blockSize);
// Writes VARI's variables into the code again with the ids they have now (the
// compiled link starts the variable ids afresh after VARI gave them).
void VARI_Rebind(uint8_t* block, size_t blockSize);
// Forgets where VARI wrote its ids (a new file, or the code freed).
void VARI_ForgetOccurrences();
bool FUNC_Load(const uint8_t* chunk, uint32_t length, uint8_t* block, size_t blockSize);

// Called when a variable or function name of the code cannot be resolved: raises
// the message as a fatal error and ends the process with status 1. Replaceable in tests.
using GameDataFatalHandler = void (*)(const char* message);
extern GameDataFatalHandler g_GameDataFatal;
