// A table of asset names by index, the shape the stubs of asset kinds whose
// areas are not built yet share (tests fill them). Each owning area replaces
// its stub with its real table when it lands.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class NameTableStub {
 public:
  // Null removes the entry.
  void Set(int32_t index, const char* name) {
    if (index < 0) return;
    if (size_t(index) >= m_names.size()) m_names.resize(size_t(index) + 1);
    m_names[size_t(index)] = name != nullptr ? Entry{true, name} : Entry{};
  }
  void Reset() { m_names.clear(); }
  bool Exists(int32_t index) const { return index >= 0 && size_t(index) < m_names.size() && m_names[size_t(index)].used; }
  const char* Get(int32_t index) const { return Exists(index) ? m_names[size_t(index)].name.c_str() : nullptr; }
  // First index in ascending order whose name equals the text exactly; -1.
  int32_t Find(const char* name) const {
    if (name == nullptr) return -1;
    for (size_t i = 0; i < m_names.size(); ++i) {
      if (m_names[i].used && std::strcmp(m_names[i].name.c_str(), name) == 0) return int32_t(i);
    }
    return -1;
  }
  void List(std::vector<int32_t>* out) const {
    for (size_t i = 0; i < m_names.size(); ++i) {
      if (m_names[i].used) out->push_back(int32_t(i));
    }
  }
  int32_t CountUsed() const {
    int32_t n = 0;
    for (const Entry& e : m_names) n += e.used ? 1 : 0;
    return n;
  }
  int32_t SlotCount() const { return int32_t(m_names.size()); }

 private:
  struct Entry {
    bool used = false;
    std::string name;
  };
  std::vector<Entry> m_names;
};
