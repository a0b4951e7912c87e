// Native extension packages: the package table read from the game data file's
// EXTN chunk, the lookups the runner uses (functions by name and id, packages by
// name, versions and options), the per-function-id call tables, and the start-up
// steps that load the packages' libraries. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/value/extension_calls.h"
#include "runtime/value/rvalue.h"

class CExtensionPackage;

// Builds the package table from the chunk (offsets count from the start of the
// game data block). Damaged records are left at their defaults. Answers 0.
int32_t Extension_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize);
// Opens the libraries of the packages and binds their functions (after Extension_Load).
void Extension_LoadNativeLibraries();
// Deletes the package table and the per-id tables (between games).
void Extension_Free();
// Deletes the package table alone.
void Extension_FreePackages();

int32_t Extension_PackageCount();
// The package at a table position; null for an empty slot or outside the table.
CExtensionPackage* Extension_GetPackage(int32_t index);

// Index of the first package with exactly this name, -1 when none.
int32_t Extension_FindPackage(const char* name);
// Package by package: the first function whose external name, or else script
// name, is the text; its id, -1 when none.
int32_t Extension_FindFunctionId(const char* name);
// Extension_GetFunctionArgCount and Extension_GetFunctionName: value/extension_calls.h.

// By package index; out becomes undefined for an index that names no package.
void Extension_GetVersion(int32_t package, RValue* out);
void Extension_GetOptionCount(int32_t package, RValue* out);
void Extension_GetOptionNames(int32_t package, RValue* out);
// The option's decoded value: a string, a real (read as a float) or a bool
// (true only for the text "True").
void Extension_GetOptionValue(int32_t package, const char* option, RValue* out);
// A new struct with one member per option.
void Extension_GetOptions(int32_t package, RValue* out);

// Per function id 0..M (M the highest id of the packages that load libraries):
// the bound-function index and the call kind (0 call, 5 never called, -1 the
// function belongs to a skipped file or package).
constexpr int32_t kExtensionCallNative = 0;
constexpr int32_t kExtensionCallNever = 5;
// Ids above this are refused (their functions are never called): the tables are
// sized by the highest id, which a damaged file could make huge.
constexpr int32_t kExtensionMaxFunctionId = 65535;
int32_t Extension_MaxFunctionId();
int32_t Extension_BoundIndex(int32_t id);
int32_t Extension_CallKind(int32_t id);
