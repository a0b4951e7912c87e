// Stub of the ds_list table until data structures land.
#include "runtime/builtins/ds_list_stub.h"

#include <memory>

#include "runtime/script/code_error.h"

namespace {
// The vector is made on first use and is not deleted at exit, so lists still in it are freed only
// through DsListStub_FreeAll.
std::vector<std::unique_ptr<CDS_List>>& Table() {
  static auto* table = new std::vector<std::unique_ptr<CDS_List>>();
  return *table;
}
}  // namespace

CDS_List::~CDS_List() { Clear(); }

void CDS_List::Add(const RValue* value) {
  RValue copy;
  RValue_CopyNew(&copy, value);
  // The stored element takes over what the copy holds, so it is not freed here; Clear does that.
  m_items.push_back(copy);
}

void CDS_List::Clear() {
  for (RValue& v : m_items) RValue_Free(&v);
  m_items.clear();
}

// The pointer leads into the vector's storage, so a later Add or Clear can leave it dangling.
RValue* CDS_List::GetItem(int32_t position) {
  return position >= 0 && position < GetCount() ? &m_items[size_t(position)] : nullptr;
}

CDS_List* DS_GetList(int32_t index) {
  auto& t = Table();
  CDS_List* list = index >= 0 && size_t(index) < t.size() ? t[size_t(index)].get() : nullptr;
  if (list == nullptr) Code_Error("Data structure with index does not exist.");
  return list;
}

int32_t DsExt_ListCreate() {
  auto& t = Table();
  t.push_back(std::make_unique<CDS_List>());
  return int32_t(t.size() - 1);
}

void DsListStub_FreeAll() { Table().clear(); }
