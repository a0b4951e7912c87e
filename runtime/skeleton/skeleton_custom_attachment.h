// A custom attachment of a skeleton instance: a region attachment with a
// one-page atlas of its own whose page borrows a sprite's texture.
#pragma once

#include <memory>

#include "runtime/skeleton/kit/skel_atlas.h"
#include "runtime/skeleton/kit/skel_data.h"
#include "runtime/skeleton/skeleton_instance.h"
#include "runtime/skeleton/skeleton_sprite.h"

struct CSkeletonInstance::CustomAttachment {
  std::unique_ptr<skel::Atlas> atlas;
  std::shared_ptr<skel::Attachment> attachment;
  ~CustomAttachment() {
    // The page's record only: the texture belongs to the sprite.
    if (atlas != nullptr) {
      for (auto& page : atlas->pages) delete static_cast<SkeletonPageTexture*>(page->rendererObject);
    }
  }
};
