// Skins, slot attachments and slot colours of skeleton instances.
#include <algorithm>

#include "runtime/platform/console.h"
#include "runtime/skeleton/skeleton_custom_attachment.h"
#include "runtime/skeleton/skeleton_skin.h"

namespace {

// NaN comes out as 0, because std::max keeps its first argument when the comparison is false.
// Otherwise 1.5 gives 1 and -0.2 gives 0.
float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

}  // namespace

void CSkeletonInstance::ReleaseCustomSkin() {
  if (m_customSkin == nullptr) return;
  // The skeleton stops showing the skin before the count drops, since Release may take the wrapper
  // out of the collector's roots.
  if (m_skeleton != nullptr) m_skeleton->SetSkin(nullptr);
  m_customSkin->Release();
  m_customSkin = nullptr;
}

void CSkeletonInstance::SetCustomSkin(CSkeletonSkin* skin) {
  if (m_skeleton == nullptr || skin == nullptr || skin->skin == nullptr) return;
  // Setting the skin already shown leaves the count and the slots' current attachments alone.
  if (m_skeleton->GetSkin() == skin->skin.get()) return;
  ReleaseCustomSkin();
  // The instance holds one reference for as long as m_customSkin is set; ReleaseCustomSkin gives
  // it back.
  skin->AddRef();
  m_customSkin = skin;
  m_skeleton->SetSkin(skin->skin);
  m_skeleton->SetSlotsToSetupPose();
}

void CSkeletonInstance::SetSkin(const char* name) {
  if (m_skeleton == nullptr) return;
  // Releasing a custom skin leaves the skeleton with no skin at all, so the name comparison below
  // then fails and the wanted skin is set in full.
  ReleaseCustomSkin();
  std::string wanted;
  if (name == nullptr) {
    if (m_data->defaultSkin == nullptr) return;
    wanted = m_data->defaultSkin->name;
  } else {
    wanted = name;
  }
  // Showing that skin already: the slots keep what they show.
  if (m_skeleton->GetSkin() != nullptr && m_skeleton->GetSkin()->name == wanted) return;
  // An unknown name keeps the skin shown, but the slots still go back to it.
  m_skeleton->SetSkinByName(wanted);
  m_skeleton->SetSlotsToSetupPose();
}

std::string CSkeletonInstance::GetSkinName() const {
  const skel::Skin* skin = m_skeleton != nullptr ? m_skeleton->GetSkin() : nullptr;
  return skin != nullptr ? skin->name : "";
}

void CSkeletonInstance::SetAttachment(const char* slotName, const char* attachment, bool customOnly) {
  const char* shown = attachment != nullptr ? attachment : "";
  if (m_skeleton == nullptr) {
    g_Console->Output("Skeleton instance invalid - attempting to set attachment \"%s\" on slot \"%s\"\n", shown,
                      slotName != nullptr ? slotName : "");
    return;
  }
  if (m_skeleton->GetSkin() == nullptr) {
    g_Console->Output("Skeleton instance has no skin set so cannot set attachment \"%s\" on slot \"%s\"\n", shown,
                      slotName != nullptr ? slotName : "");
    return;
  }
  const int slot = slotName != nullptr ? m_skeleton->FindSlot(slotName) : -1;
  if (slot < 0) return;
  skel::Slot& s = m_skeleton->slots[static_cast<size_t>(slot)];
  if (attachment == nullptr) {
    // A null name empties the slot, whereas a name found nowhere leaves the slot showing what it
    // had.
    s.attachment = nullptr;
    return;
  }
  if (!customOnly) {
    // The current skin first, then every skin of the data in order.
    if (skel::Attachment* a = m_skeleton->GetSkin()->Find(slot, attachment)) {
      s.attachment = a;
      return;
    }
    for (const auto& skin : m_data->skins) {
      if (skel::Attachment* a = skin->Find(slot, attachment)) {
        s.attachment = a;
        return;
      }
    }
  }
  // Custom attachments come last, so a skin entry of the same name wins unless customOnly skipped
  // the skins. The slot gets a bare pointer: the entry in m_custom must stay alive while the slot
  // shows it.
  for (const auto& c : m_custom) {
    if (c->attachment->name == attachment) {
      s.attachment = c->attachment.get();
      return;
    }
  }
}

std::string CSkeletonInstance::GetAttachment(const char* slotName) const {
  const int slot = m_skeleton != nullptr && slotName != nullptr ? m_skeleton->FindSlot(slotName) : -1;
  if (slot < 0) return "";
  const skel::Attachment* a = m_skeleton->slots[static_cast<size_t>(slot)].attachment;
  return a != nullptr ? a->name : "";
}

void CSkeletonInstance::SetSlotColour(const char* slotName, uint32_t colour) {
  const int slot = m_skeleton != nullptr && slotName != nullptr ? m_skeleton->FindSlot(slotName) : -1;
  if (slot < 0) return;
  skel::Color& c = m_skeleton->slots[static_cast<size_t>(slot)].color;
  // Red is the lowest byte: 0x0000FF gives r = 1, g = 0, b = 0. The top byte is ignored and the
  // slot's alpha stays as it was; SetSlotAlpha changes that.
  c.r = Clamp01(static_cast<float>(colour & 0xFF) / 255.0f);
  c.g = Clamp01(static_cast<float>((colour >> 8) & 0xFF) / 255.0f);
  c.b = Clamp01(static_cast<float>((colour >> 16) & 0xFF) / 255.0f);
}

void CSkeletonInstance::SetSlotAlpha(const char* slotName, float alpha) {
  const int slot = m_skeleton != nullptr && slotName != nullptr ? m_skeleton->FindSlot(slotName) : -1;
  if (slot < 0) return;
  m_skeleton->slots[static_cast<size_t>(slot)].color.a = Clamp01(alpha);
}

uint32_t CSkeletonInstance::GetSlotColour(const char* slotName) const {
  const int slot = m_skeleton != nullptr && slotName != nullptr ? m_skeleton->FindSlot(slotName) : -1;
  // An unknown slot reads as opaque white, and GetSlotAlpha likewise answers 1 for it.
  if (slot < 0) return 0xFFFFFFFFu;
  const skel::Color& c = m_skeleton->slots[static_cast<size_t>(slot)].color;
  // The conversion cuts off the fraction: 0.5 becomes 127.5 and then 127.
  const auto byte = [](float v) { return static_cast<uint32_t>(Clamp01(v) * 255.0f); };
  // The top byte is fixed at 0xFF whatever the slot's alpha is; callers read that through
  // GetSlotAlpha.
  return 0xFF000000u | byte(c.b) << 16 | byte(c.g) << 8 | byte(c.r);
}

float CSkeletonInstance::GetSlotAlpha(const char* slotName) const {
  const int slot = m_skeleton != nullptr && slotName != nullptr ? m_skeleton->FindSlot(slotName) : -1;
  if (slot < 0) return 1;
  return m_skeleton->slots[static_cast<size_t>(slot)].color.a;
}
