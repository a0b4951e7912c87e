/*
 * Builds the skins that scripts hold and ties their life to the collector. SkeletonSkin_Create
 * merges named skins of the skeleton data into a fresh kit skin and wraps it, and the constructor
 * enters the wrapper in the object table. AddRef and Release count the instances showing it; the
 * root container is touched only when the count leaves or returns to 0.
 */
#include "runtime/skeleton/skeleton_skin.h"

#include "runtime/platform/console.h"
#include "runtime/value/gc.h"
#include "runtime/value/gc_containers.h"

CSkeletonSkin::CSkeletonSkin(std::shared_ptr<skel::Skin> kitSkin) : QkObjectBase(0, VALUE_UNSET), skin(std::move(kitSkin)) {
  m_objectKind = kObjectKindSkeletonSkin;
  m_tableSlot = GCObjectTable_Add(this);
  m_generation = GC_AllocGeneration();
  m_creationEpoch = g_GCEpoch;
  GCGeneration_NoteSlot(m_generation, m_tableSlot);
}

CSkeletonSkin::~CSkeletonSkin() {
  // One the collector did not sweep (a test's own, or one never stored).
  if (m_tableSlot >= 0) GCObjectTable_Remove(this);
}

void CSkeletonSkin::Free(bool keepMap) {
  ClearWeakRefs();
  FreeVariables(this, keepMap, nullptr);
  delete this;
}

void CSkeletonSkin::FreeDeferred(bool keepMap, GCDeferredList* list) {
  FreeVariables(this, keepMap, list);
  delete this;
}

void CSkeletonSkin::ClearWeakRefs() {
  QkObjectBase::ClearWeakRefs();
  // Skeletons still showing the kit skin keep their own share of it.
  if (owns) skin.reset();
}

void CSkeletonSkin::AddRef() {
  if (m_refs++ == 0) GCRootContainer_Add(this);
}

void CSkeletonSkin::Release() {
  // A release at count 0 changes nothing, so the count cannot go negative.
  if (m_refs > 0 && --m_refs == 0) GCRootContainer_Remove(this);
}

CSkeletonSkin* SkeletonSkin_Create(const skel::SkeletonData& data, const std::string& name,
                                   const std::vector<std::string>& skins) {
  auto skin = std::make_shared<skel::Skin>();
  skin->name = name;
  for (const std::string& source : skins) {
    const skel::Skin* found = data.FindSkin(source);
    if (found == nullptr) {
      g_Console->Output("Skin %s not found in skeleton\n", source.c_str());
      // A missing name is only reported; the remaining skins are still merged.
      continue;
    }
    skin->AddSkin(*found);
  }
  return new CSkeletonSkin(std::move(skin));
}
