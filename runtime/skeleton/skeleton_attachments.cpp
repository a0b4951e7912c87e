// Custom attachments of skeleton instances: region attachments cut from sprite
// frames at run time, living beside the skins of the data.
#include <cmath>

#include "runtime/gfx/texture_table.h"
#include "runtime/platform/console.h"
#include "runtime/platform/real_to_int.h"
#include "runtime/script/code_error.h"
#include "runtime/skeleton/skeleton_custom_attachment.h"
#include "runtime/sprite/sprite.h"

// Wraps an existing texture in an atlas of one page and one region, builds a region attachment on
// it and keeps both in m_custom under the name. Creating does not show it: slots change only when
// a replaced attachment was on them.
bool CSkeletonInstance::CreateCustomAttachment(const char* name, const char* pageName, int32_t textureId,
                                               int32_t pageWidth, int32_t pageHeight, float u0, float v0, float u1,
                                               float v1, float width, float height, float x, float y, float xscale,
                                               float yscale, float rotation, float r, float g, float b, float a,
                                               bool replace) {
  if (m_skeleton == nullptr || name == nullptr) return false;
  // Names are unique within m_custom, because a second one is either refused or takes the first
  // one's place, so the first match is the only one.
  CustomAttachment* existing = nullptr;
  for (auto& c : m_custom) {
    if (c->attachment->name == name) {
      existing = c.get();
      break;
    }
  }
  if (existing != nullptr && !replace) {
    Code_Error("Custom attachment with name '%s' already exists", name);
    return false;
  }
  auto made = std::make_unique<CustomAttachment>();
  // The attachment points at a region inside this atlas, so the two are kept in one
  // CustomAttachment and live and die together.
  made->atlas = std::make_unique<skel::Atlas>(skel::AtlasCallbacks{}, nullptr);
  skel::AtlasPage* page = made->atlas->AddPage(pageName != nullptr ? pageName : "");
  page->rendererObject = new SkeletonPageTexture{nullptr, textureId, true};
  page->width = pageWidth;
  page->height = pageHeight;
  skel::AtlasRegion* region = made->atlas->AddRegion(name, page);
  // The region's size is in whole numbers, while the attachment below keeps the unrounded width
  // and height.
  region->width = region->originalWidth = Real_ToInt32(width);
  region->height = region->originalHeight = Real_ToInt32(height);
  region->u = u0, region->v = v0, region->u2 = u1, region->v2 = v1;
  auto attachment = std::make_shared<skel::Attachment>();
  attachment->kind = skel::AttachmentKind::kRegion;
  attachment->name = attachment->path = name;
  attachment->region = region;
  attachment->width = width;
  attachment->height = height;
  attachment->x = x, attachment->y = y;
  attachment->scaleX = xscale, attachment->scaleY = yscale;
  attachment->rotation = rotation;
  attachment->color = skel::Color{r, g, b, a};
  // Must follow the assignments above, since the corners and texture coordinates are derived from
  // the size, placement and region set there.
  attachment->UpdateRegionOffsets();
  attachment->UpdateUVs();
  made->attachment = std::move(attachment);
  if (existing != nullptr) {
    // Slots showing the old one show the new one.
    for (skel::Slot& slot : m_skeleton->slots) {
      // Slots hold plain pointers, so they are moved to the new attachment before the old owner is
      // overwritten below. Moving the owner afterwards does not move the attachment itself, so the
      // pointer stored here stays good.
      if (slot.attachment == existing->attachment.get()) slot.attachment = made->attachment.get();
    }
    for (auto& c : m_custom) {
      if (c.get() == existing) c = std::move(made);
    }
    return true;
  }
  m_custom.push_back(std::move(made));
  return true;
}

bool CSkeletonInstance::DestroyCustomAttachment(const char* name) {
  if (name == nullptr) return false;
  for (auto it = m_custom.begin(); it != m_custom.end(); ++it) {
    if ((*it)->attachment->name != name) continue;
    if (m_skeleton != nullptr) {
      // Slots showing the attachment are emptied before the erase, or they would keep a pointer to
      // something this list no longer holds.
      for (skel::Slot& slot : m_skeleton->slots) {
        if (slot.attachment == (*it)->attachment.get()) slot.attachment = nullptr;
      }
    }
    // Erasing invalidates the iterator, so the loop must be left at once.
    m_custom.erase(it);
    return true;
  }
  return false;
}

bool CSkeletonInstance::AttachmentExists(const char* slotName, const char* attachment, bool customOnly) const {
  if (attachment == nullptr) return false;
  if (!customOnly && m_data != nullptr) {
    const int slot = slotName != nullptr ? m_data->FindSlot(slotName) : -1;
    // Searches every skin of the data, not just the one in use, so a true result does not mean the
    // current skin can show it.
    for (const auto& skin : m_data->skins) {
      if (skin->Find(slot, attachment) != nullptr) return true;
    }
  }
  // Custom attachments are tied to no slot, so slotName plays no part here.
  for (const auto& c : m_custom) {
    if (c->attachment->name == attachment) return true;
  }
  return false;
}

bool Skeleton_CreateSpriteAttachment(CSkeletonInstance* skeleton, const char* name, const CSprite* sprite,
                                     int32_t frame, uint32_t colour, bool replace, float x, float y, float xscale,
                                     float yscale, float rotation, float alpha) {
  if (skeleton == nullptr || sprite == nullptr) return false;
  const char* spriteName = sprite->name != nullptr ? sprite->name : "";
  const int32_t frames = static_cast<int32_t>(sprite->frameEntries.size());
  if (frames == 0) {
    g_Console->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n", spriteName);
    return false;
  }
  // A negative frame counts back from the end.
  int32_t index = frame % frames;
  // The remainder keeps the sign of frame: with 4 frames, -1 stays -1 and becomes 3, while 5 has
  // already wrapped to 1.
  if (index < 0) index += frames;
  const TPageEntry* e = sprite->frameEntries[size_t(index)];
  // A missing frame entry skips the texture lookup; both failures end in the same message below.
  const TexturePage* page = e != nullptr ? GR_Texture_Get(e->texture, false, false, false, true) : nullptr;
  if (e == nullptr || page == nullptr) {
    g_Console->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n", spriteName);
    return false;
  }
  // Scale pixel positions on the page to texture coordinates: at a texel width of 1/1024, an x of
  // 256 and w of 128 give u from 0.25 to 0.375.
  const float tw = page->texelWidth, th = page->texelHeight;
  // Only a warning: the attachment is still made, at the size of the rectangle stored on the page.
  if (e->cropWidth != e->frameWidth || e->cropHeight != e->frameHeight) {
    g_Console->Output("WARNING: Sprite '%s' is cropped, sprites used by Spine must be uncropped\n", spriteName);
  }
  // The sprite's offset is taken from the position, so x 10 with an xOffset of 16 places it at -6.
  // Red is the lowest byte of colour: 0xFF8000 gives red 0, green about 0.5 and blue 1. The top
  // byte is ignored, as alpha has its own parameter.
  return skeleton->CreateCustomAttachment(
      name, spriteName, e->texture, page->pageWidth, page->pageHeight, float(e->x) * tw, float(e->y) * th,
      float(e->x + e->w) * tw, float(e->y + e->h) * th, float(e->w), float(e->h), x - float(e->xOffset),
      y - float(e->yOffset), xscale, yscale, rotation, float(colour & 0xFF) / 255.0f,
      float((colour >> 8) & 0xFF) / 255.0f, float((colour >> 16) & 0xFF) / 255.0f, alpha, replace);
}
