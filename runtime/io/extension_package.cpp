/*
 * Builds, changes and tears down the tree of records behind an extension: a package owns its files
 * and options, a file owns its functions, and each record owns copies of its texts. Text setters
 * share SetText, count setters share Resize, and the destructors free whatever these left behind,
 * so deleting a package releases the whole tree. A count has to be set before the records under it
 * can be filled in. The lookups walk the arrays in stored order and return pointers the package
 * still owns.
 */
#include "runtime/io/extension_package.h"

#include <cstdio>
#include <cstring>

#include "runtime/platform/memory_manager.h"
#include "runtime/platform/random.h"
#include "runtime/script/string_helpers.h"

namespace {

// The old text is freed before the new one is copied, so text must not point into the string the
// field already holds.
void SetText(char*& field, const char* text) {
  MemoryManager::Free(field);
  field = Memory_StrDup(text);
}

// Null matches nothing, not even another null, so a record without a name is never found.
bool Same(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

// The memory manager's tag of the record arrays.
constexpr char kClassTag[] = "Files/Extension/Extension_Class.cpp";

// Resizes an owned array of records to n: records from n on are deleted, new
// ones made with `new T`.
template <class T>
void Resize(T**& items, int32_t& count, int32_t n) {
  if (n < 0) n = 0;
  // Must come before the array shrinks, or the pointers cut off would be lost.
  for (int32_t i = n; i < count; ++i) delete items[i];
  // An empty list still asks for one slot, so the request is never zero bytes.
  const size_t bytes = sizeof(T*) * size_t(n > 0 ? n : 1);
  T** grown = static_cast<T**>(MemoryManager::ReAlloc(items, bytes, kClassTag, __LINE__, false));
  if (grown == nullptr) {
    // The old array stays in use. Going from 5 to 2, the last three are already deleted, so the
    // count becomes 2; going from 2 to 5 it stays 2.
    count = n < count ? n : count;
    return;
  }
  items = grown;
  for (int32_t i = count; i < n; ++i) items[i] = new T;
  count = n;
}

template <class T>
void DeleteAll(T**& items, int32_t& count) {
  for (int32_t i = 0; i < count; ++i) delete items[i];
  MemoryManager::Free(items);
  items = nullptr;
  count = 0;
}

}  // namespace

CExtensionFunction::CExtensionFunction() {
  // Kinds that are never set count as real, not text.
  for (int32_t& kind : m_argKinds) kind = kExtensionKindReal;
}

CExtensionFunction::~CExtensionFunction() {
  MemoryManager::Free(m_name);
  MemoryManager::Free(m_externalName);
}

void CExtensionFunction::SetName(const char* name) { SetText(m_name, name); }
void CExtensionFunction::SetExternalName(const char* name) { SetText(m_externalName, name); }

CExtensionFile::~CExtensionFile() {
  MemoryManager::Free(m_fileName);
  MemoryManager::Free(m_initName);
  MemoryManager::Free(m_finalName);
  DeleteAll(m_functions, m_functionCount);
}

void CExtensionFile::SetFileName(const char* name) { SetText(m_fileName, name); }
void CExtensionFile::SetInitName(const char* name) { SetText(m_initName, name); }
void CExtensionFile::SetFinalName(const char* name) { SetText(m_finalName, name); }
void CExtensionFile::SetFunctionCount(int32_t n) { Resize(m_functions, m_functionCount, n); }

CExtensionOption::~CExtensionOption() {
  MemoryManager::Free(m_name);
  MemoryManager::Free(m_value);
}

void CExtensionOption::SetName(const char* name) { SetText(m_name, name); }
void CExtensionOption::SetValue(const char* value) { SetText(m_value, value); }

CExtensionPackage::CExtensionPackage() {
  char identifier[32];
  // A placeholder until SetIdentifier replaces it; two packages may draw the same number.
  std::snprintf(identifier, sizeof identifier, "temp%u", unsigned(Random_NextBelow(999)));
  m_identifier = Memory_StrDup(identifier);
}

CExtensionPackage::~CExtensionPackage() {
  MemoryManager::Free(m_name);
  MemoryManager::Free(m_version);
  MemoryManager::Free(m_identifier);
  MemoryManager::Free(m_fourth);
  DeleteAll(m_files, m_fileCount);
  DeleteAll(m_options, m_optionCount);
}

void CExtensionPackage::SetName(const char* name) { SetText(m_name, name); }
void CExtensionPackage::SetVersion(const char* version) { SetText(m_version, version); }
void CExtensionPackage::SetIdentifier(const char* identifier) { SetText(m_identifier, identifier); }
void CExtensionPackage::SetFourth(const char* text) { SetText(m_fourth, text); }
void CExtensionPackage::SetFileCount(int32_t n) { Resize(m_files, m_fileCount, n); }
void CExtensionPackage::SetOptionCount(int32_t n) { Resize(m_options, m_optionCount, n); }

// Both names are tested on one function before the next, so an earlier match by script name beats
// a later one by external name.
CExtensionFunction* CExtensionPackage::FindFunction(const char* name) const {
  for (int32_t f = 0; f < m_fileCount; ++f) {
    const CExtensionFile* file = m_files[f];
    for (int32_t i = 0; i < file->m_functionCount; ++i) {
      CExtensionFunction* function = file->m_functions[i];
      if (Same(function->m_externalName, name) || Same(function->m_name, name)) return function;
    }
  }
  return nullptr;
}

CExtensionFunction* CExtensionPackage::FindFunctionById(int32_t id) const {
  for (int32_t f = 0; f < m_fileCount; ++f) {
    const CExtensionFile* file = m_files[f];
    for (int32_t i = 0; i < file->m_functionCount; ++i) {
      if (file->m_functions[i]->m_id == id) return file->m_functions[i];
    }
  }
  return nullptr;
}

// With duplicate names the first option wins.
CExtensionOption* CExtensionPackage::FindOption(const char* name) const {
  for (int32_t i = 0; i < m_optionCount; ++i) {
    if (Same(m_options[i]->m_name, name)) return m_options[i];
  }
  return nullptr;
}
