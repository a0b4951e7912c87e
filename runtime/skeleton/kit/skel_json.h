// Reads the kit's JSON skeleton format into SkeletonData. Skeleton files are
// untrusted: a wrong type, a reference to a bone, slot, skin, event or atlas
// region that does not exist, a parent named after its child (so no cycle can
// form), an index or count out of range or keys out of time order fails the
// read with a message naming the place; nothing is half-made.
//
// Top level: "skeleton" {width, height, x, y}, "bones" [...], "slots" [...],
// "skins" (array of {name, attachments} or the older object by skin name),
// "events" {name: {int, float, string}}, "animations" {name: {"bones",
// "slots", "events", "drawOrder"}}. Constraint sections are not supported and
// are skipped.
#pragma once

#include <memory>
#include <string>

#include "runtime/skeleton/kit/skel_data.h"

namespace skel {

class Atlas;

class SkeletonJson {
 public:
  // Region and mesh attachments take their regions from the atlas; without
  // one they are made without texture (enough for posing and bounds).
  explicit SkeletonJson(const Atlas* atlas) : m_atlas(atlas) {}

  std::unique_ptr<SkeletonData> Read(const char* text, size_t length);
  const std::string& Error() const { return m_error; }

 private:
  const Atlas* m_atlas;
  std::string m_error;
};

}  // namespace skel
