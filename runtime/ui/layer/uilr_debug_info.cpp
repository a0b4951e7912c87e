// The debugger's listing of UI-layer instance creation code, so that it can set
// breakpoints there. It follows the records of the kept UILR chunk (the order the
// tools number the instance names in) and takes each record's code from the UI
// element built from it; a record whose element is gone lists nothing.
#include <cstring>
#include <unordered_map>

#include "runtime/script/code_execute.h"
#include "runtime/script/vm_buffer.h"
#include "runtime/ui/layer/uilayer_registry.h"
#include "runtime/ui/layer/uilr_reader.h"
#include "runtime/ui/layer/uilr_source.h"

using namespace kw::uilayer;

namespace {

constexpr uint32_t kNodeHeader = 12, kInstanceSize = 88;

void PutU32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(uint8_t(v >> (8 * i)));
}
void PutU64(std::vector<uint8_t>* out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out->push_back(uint8_t(v >> (8 * i)));
}
void PutString(std::vector<uint8_t>* out, const char* text) {
  if (!text) text = "<null>";
  const size_t n = std::strlen(text);
  PutU32(out, uint32_t(n + 1));
  out->insert(out->end(), text, text + n + 1);
}

using ByRecord = std::unordered_map<uint32_t, const UILayerInstance*>;

void Collect(const UILayerContainer* c, ByRecord* map, int depth) {
  if (!c || depth > kMaxTreeDepth) return;
  for (const auto& e : c->elements) {
    if (e->kind() != ElementKind::Instance) continue;
    const auto* inst = static_cast<const UILayerInstance*>(e.get());
    if (inst->record != 0) map->emplace(inst->record, inst);
  }
  if (!c->node) return;
  for (size_t i = 0; i < c->node->ChildCount(); ++i) Collect(UILayerContainer::OwnerOf(c->node->Child(i)), map, depth + 1);
}

struct Listing {
  UilrSource& src;
  const ByRecord& byRecord;
  std::vector<uint8_t>* out;
  int32_t first;
  UilrInstanceName name;
  uint32_t count = 0;

  void Children(uint32_t record, int depth) {
    // The tree was checked when it was built; here it is only read again, with
    // the same limits, never trusted.
    if (depth > kMaxTreeDepth || !src.Has(record, kNodeHeader) || !src.Claim(record)) return;
    const uint32_t n = src.U32(record + 8);
    if (!src.Has(record + kNodeHeader, size_t(n) * 4)) return;
    for (uint32_t i = 0; i < n; ++i) Node(src.U32(record + kNodeHeader + 4 * i), depth + 1);
  }
  void Node(uint32_t record, int depth) {
    if (record == 0 || !src.Has(record, 4)) return;
    const uint32_t type = src.U32(record);
    if (type == 1) {
      Children(record, depth);
      return;
    }
    if (type != 3 || !src.Has(record, kInstanceSize) || src.I32(record + 20) < 0) return;
    const auto found = byRecord.find(record);
    const CCode* code = found != byRecord.end() ? Code_Get(found->second->data.creationCode) : nullptr;
    if (!code || code->m_codeIndex == -1) return;
    PutU32(out, uint32_t(code->m_codeIndex));
    PutU64(out, code->m_bytecode ? uint64_t(uintptr_t(code->m_bytecode->m_code)) : 0);
    PutString(out, name ? name(first + int32_t(count)) : nullptr);
    PutU32(out, uint32_t(src.I32(record + 20)));
    ++count;
  }
};

}  // namespace

void UILR_WriteDebugCodeInfo(std::vector<uint8_t>* packet, int32_t first, UilrInstanceName instanceName) {
  const uint8_t* chunk = nullptr;
  const uint8_t* block = nullptr;
  uint32_t length = 0;
  size_t blockSize = 0;
  if (!UILR_KeptChunk(&chunk, &length, &block, &blockSize)) {
    PutU32(packet, 0);
    return;
  }
  const size_t countAt = packet->size();
  PutU32(packet, 0);
  ByRecord byRecord;
  for (const auto& layer : UILayer_Registry()) Collect(layer.get(), &byRecord, 0);
  UilrSource src(block, blockSize);
  Listing listing{src, byRecord, packet, first, instanceName};
  uint32_t layers = 0;
  if (length >= 4) std::memcpy(&layers, chunk, 4);
  if (length < 4 || layers > (length - 4) / 4) layers = 0;
  for (uint32_t i = 0; i < layers; ++i) {
    uint32_t offset;
    std::memcpy(&offset, chunk + 4 + 4 * i, 4);
    if (offset == 0 || !src.Has(offset, kNodeHeader) || src.U32(offset) != 0) continue;
    listing.Children(offset, 0);
  }
  for (int i = 0; i < 4; ++i) (*packet)[countAt + size_t(i)] = uint8_t(listing.count >> (8 * i));
}
