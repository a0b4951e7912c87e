// The skeleton kit's shared data: what a skeleton file describes (bones, slots,
// skins with their attachments, events and animations), read once per sprite and
// shared by every posed skeleton made from it. The kit stands alone: it uses the
// standard library and json-c only, so it can be tested without the runtime.
//
// Conventions: angles in degrees, times in seconds, data authored with y up (the
// pose turns it over in Y-down mode, skel_skeleton.h).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace skel {

struct AtlasRegion;

// How a bone takes its parent's transform.
enum class Inherit : uint8_t {
  kNormal = 0,
  kOnlyTranslation = 1,
  kNoRotationOrReflection = 2,
  kNoScale = 3,
  kNoScaleOrReflection = 4,
};

enum class BlendMode : uint8_t { kNormal = 0, kAdditive = 1, kMultiply = 2, kScreen = 3 };

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
};

struct BoneData {
  int index = 0;
  std::string name;
  int parent = -1;  // always an earlier bone, so the tree has no cycle
  float length = 0, x = 0, y = 0, rotation = 0;
  float scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
  Inherit inherit = Inherit::kNormal;
};

struct SlotData {
  int index = 0;
  std::string name;
  int bone = 0;
  Color color;
  bool hasDark = false;
  Color dark{0, 0, 0, 1};
  std::string attachmentName;  // setup attachment; empty for none
  BlendMode blend = BlendMode::kNormal;
};

// The numbers are the kit's kinds as callers see them.
enum class AttachmentKind : int32_t { kRegion = 0, kBoundingBox = 1, kMesh = 2, kClipping = 6 };

// One attachment of any kind; the fields a kind does not use stay empty.
struct Attachment {
  AttachmentKind kind = AttachmentKind::kRegion;
  std::string name;
  std::string path;  // atlas region name (region, mesh)
  Color color;

  // Region: placement in the bone's space and the four corners it gives.
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
  float offsets[8] = {};
  float uvs[8] = {};
  const AtlasRegion* region = nullptr;  // region and mesh; owned by the atlas

  // Vertex attachments (bounding box, mesh, clipping). Unweighted: x, y pairs
  // in the bone's space. Weighted: `bones` holds per vertex a count n then n
  // bone indices, and `vertices` n (x, y, weight) triples per vertex.
  std::vector<int> bones;
  std::vector<float> vertices;
  int worldVerticesLength = 0;  // floats: 2 per vertex

  // Mesh.
  std::vector<float> regionUVs;  // 0..1 within the region, 2 per vertex
  std::vector<float> meshUVs;    // on the page
  std::vector<uint16_t> triangles;
  int hullLength = 0;

  // Clipping: the slot at which clipping ends (-1: the end of the draw order).
  int endSlot = -1;

  // Region: recompute the corners from the placement fields.
  void UpdateRegionOffsets();
  // Region and mesh: take the texture coordinates from `region`.
  void UpdateUVs();
};

// A skin maps (slot index, attachment name) to attachments, in slot then name
// order. Attachments are shared: a skin made from others holds the same ones.
struct Skin {
  std::string name;
  std::map<std::pair<int, std::string>, std::shared_ptr<Attachment>> entries;

  Attachment* Find(int slot, const std::string& attachmentName) const;
  void Set(int slot, const std::string& attachmentName, std::shared_ptr<Attachment> attachment);
  void AddSkin(const Skin& other);  // every entry of the other, replacing same keys
};

struct EventData {
  std::string name;
  int32_t intValue = 0;
  float floatValue = 0;
  std::string stringValue;
};

struct Event {
  float time = 0;
  int data = 0;  // index into SkeletonData::events
  int32_t intValue = 0;
  float floatValue = 0;
  std::string stringValue;
  bool hasString = false;
};

enum class TimelineKind : uint8_t {
  kRotate,     // values: angle
  kTranslate,  // values: x, y
  kScale,      // values: x, y
  kShear,      // values: x, y
  kColor,      // values: r, g, b, a
  kAttachment,  // names
  kDrawOrder,   // orders
  kEvent,       // events
};

// How the value moves from one key to the next.
struct Curve {
  enum Type : uint8_t { kLinear, kStepped, kBezier } type = kLinear;
  float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;  // bezier handles, 0..1 of the segment
};

struct Timeline {
  TimelineKind kind = TimelineKind::kRotate;
  int target = -1;  // bone or slot index; -1 for draw order and events
  std::vector<float> times;
  std::vector<float> values;  // stride = Timeline_Stride(kind) per key
  std::vector<Curve> curves;  // one per key (the last one unused)
  std::vector<std::string> names;          // attachment: "" empties the slot
  std::vector<std::vector<int>> orders;    // draw order: empty means the setup order
  std::vector<Event> events;
};
int Timeline_Stride(TimelineKind kind);

struct Animation {
  std::string name;
  float duration = 0;
  std::vector<Timeline> timelines;
  const Timeline* EventTimeline() const;  // null without one
};

struct SkeletonData {
  std::string name;
  float x = 0, y = 0, width = 0, height = 0;
  std::vector<BoneData> bones;
  std::vector<SlotData> slots;
  std::vector<std::shared_ptr<Skin>> skins;
  Skin* defaultSkin = nullptr;  // the skin named "default", or null
  std::vector<EventData> events;
  std::vector<Animation> animations;

  int FindBone(const std::string& name) const;  // -1 when missing
  int FindSlot(const std::string& name) const;
  Skin* FindSkin(const std::string& name) const;
  const Animation* FindAnimation(const std::string& name) const;
  int FindEvent(const std::string& name) const;
};

}  // namespace skel
