// The zip-file script object.
#include "runtime/io/zip_file.h"

#include "runtime/data/buffer_table.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/string_helpers.h"
#include "runtime/value/gc.h"

namespace {

const char kEntryTag[] = "Files/Function/Function_File";

}  // namespace

QkZipFile::QkZipFile(int32_t level) : QkObjectBase(0, VALUE_UNSET), m_level(level) {
  m_tableSlot = GCObjectTable_Add(this);
  m_generation = GC_AllocGeneration();
  // Needs the slot number from GCObjectTable_Add, so the order of these calls matters.
  GCGeneration_NoteSlot(m_generation, m_tableSlot);
  m_objectKind = OBJECT_KIND_ZIPFILE;
}

QkZipFile::~QkZipFile() {
  for (int32_t i = 0; i < m_entryCount; ++i) {
    MemoryManager::Free(m_entries[i].destination);
    MemoryManager::Free(m_entries[i].source);
    // Entries without a loaded buffer hold -1 and null, which DeleteOwnBuffer passes over.
    DeleteOwnBuffer(&m_entries[i].buffer, &m_entries[i].bufferObject);
  }
  DeleteOwnBuffer(&m_bufferA, &m_bufferAObject);
  DeleteOwnBuffer(&m_bufferB, &m_bufferBObject);
  MemoryManager::Free(m_entries);
  MemoryManager::Free(m_outputPath);
  GCObjectTable_Remove(this);
}

void QkZipFile::Free(bool keepMap) {
  ClearWeakRefs();
  FreeVariables(this, keepMap, nullptr);
  // Nothing may touch the object after this; the destructor releases the names and buffers.
  delete this;
}

void QkZipFile::FreeDeferred(bool keepMap, GCDeferredList* list) {
  FreeVariables(this, keepMap, list);
  delete this;
}

bool QkZipFile::AddEntry(const char* destination, const char* source) {
  // The result goes to a local first, so when it is null the object keeps its list and count as
  // they were.
  void* grown = MemoryManager::ReAlloc(m_entries, sizeof(QkZipEntry) * size_t(m_entryCount + 1), kEntryTag,
                                       __LINE__, false);
  if (grown == nullptr) return false;
  m_entries = static_cast<QkZipEntry*>(grown);
  m_entries[m_entryCount] = QkZipEntry{Memory_StrDup(destination), Memory_StrDup(source), -1, nullptr};
  // Raised only once the new element is filled in, because the destructor walks m_entryCount
  // elements.
  ++m_entryCount;
  return true;
}

void QkZipFile::DeleteOwnBuffer(int32_t* index, IBuffer** object) {
  // The index alone proves nothing, as it may have been given to another buffer; only the same
  // object at that index is deleted.
  if (*index >= 0 && *object != nullptr && Buffer_Get(*index) == *object) Buffer_Delete(*index);
  *index = -1;
  *object = nullptr;
}

QkZipFile* ZipFile_FromValue(const RValue* value) {
  if (value == nullptr || RValue_Kind(value) != VALUE_OBJECT || value->obj == nullptr) return nullptr;
  // The kind is what makes the static_cast below valid.
  if (value->obj->m_objectKind != OBJECT_KIND_ZIPFILE) return nullptr;
  return static_cast<QkZipFile*>(value->obj);
}
