// The collected object through which a sprite keeps its nine-slice struct alive:
// it sits in the collector's root container while the sprite has settings
// attached, and marks them. Detaching (or clearing the sprite) takes it out of
// the root container; the collector then frees it.
#include "runtime/sprite/sprite.h"
#include "runtime/value/gc.h"

class Sprite_GCProxy : public QkObjectBase {
 public:
  explicit Sprite_GCProxy(CSprite* sprite) : QkObjectBase(0, VALUE_UNSET), m_sprite(sprite) {
    m_objectKind = 7;
    m_tableSlot = GCObjectTable_Add(this);
    m_generation = GC_AllocGeneration();
    m_creationEpoch = g_GCEpoch;
    GCGeneration_NoteSlot(m_generation, m_tableSlot);
    GCRootContainer_Add(this);
  }
  ~Sprite_GCProxy() override {
    if (m_tableSlot >= 0) GCObjectTable_Remove(this);
  }
  bool Mark(uint32_t* markBits, int32_t bitCount) override {
    if (!QkObjectBase::Mark(markBits, bitCount)) return false;
    if (m_sprite != nullptr && m_sprite->nineSlice != nullptr) GC_QueueMark(m_sprite->nineSlice, false);
    return true;
  }
  // The step of a proxy's death that runs on the main thread. Reached with a
  // sprite only when the roots went first (shutdown): the sprite must then drop
  // settings the same collection may free.
  void ClearWeakRefs() override {
    if (m_sprite != nullptr) {
      m_sprite->nineSlice = nullptr;
      m_sprite->gcProxy = nullptr;
      m_sprite = nullptr;
    }
    QkObjectBase::ClearWeakRefs();
  }
  void Free(bool keepMap) override {
    ClearWeakRefs();
    FreeVariables(this, keepMap, nullptr);
    delete this;
  }
  void FreeDeferred(bool keepMap, GCDeferredList* list) override {
    FreeVariables(this, keepMap, list);
    delete this;
  }

  void Detach() {
    m_sprite = nullptr;
    GCRootContainer_Remove(this);
  }

 private:
  CSprite* m_sprite;
};

void CSprite::SetNineSlice(CNineSliceData* settings) {
  nineSlice = settings;
  if (settings == nullptr) {
    if (gcProxy != nullptr) gcProxy->Detach();
    gcProxy = nullptr;
    return;
  }
  if (gcProxy == nullptr) {
    // Making the proxy may collect: the settings are not reachable yet.
    const GCOwnerScope owner(settings);
    gcProxy = new Sprite_GCProxy(this);
  }
  GC_WriteBarrier(gcProxy, settings);
}
