// Skins that scripts hold: a collected object (kind 23) around a kit skin
// composed from skins of the skeleton data. While skeleton instances show it,
// it is a root of the collector, so dropping the script's last reference does
// not free a skin in use.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/skeleton/kit/skel_data.h"
#include "runtime/value/qk_object.h"

constexpr int32_t kObjectKindSkeletonSkin = 23;

class CSkeletonSkin : public QkObjectBase {
 public:
  // Registered with the collector, held by nobody yet.
  explicit CSkeletonSkin(std::shared_ptr<skel::Skin> skin);
  ~CSkeletonSkin() override;
  void Free(bool keepMap) override;
  void FreeDeferred(bool keepMap, GCDeferredList* list) override;
  void ClearWeakRefs() override;

  // Instances showing the skin: a root of the collector from the first to the last.
  void AddRef();
  void Release();
  int32_t RefCount() const { return m_refs; }

  std::shared_ptr<skel::Skin> skin;
  bool owns = true;

 private:
  int32_t m_refs = 0;
};

inline CSkeletonSkin* SkeletonSkin_Cast(QkObjectBase* object) {
  return object != nullptr && object->m_objectKind == kObjectKindSkeletonSkin ? static_cast<CSkeletonSkin*>(object)
                                                                              : nullptr;
}

// A new skin named `name` holding every entry of each named skin of the data,
// in order; "Skin %s not found in skeleton\n" for each name the data lacks.
CSkeletonSkin* SkeletonSkin_Create(const skel::SkeletonData& data, const std::string& name,
                                   const std::vector<std::string>& skins);
