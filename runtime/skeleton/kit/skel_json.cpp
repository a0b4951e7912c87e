/*
 * Turns JSON skeleton text into a SkeletonData, or returns null and leaves a message in m_error.
 * Read parses the text into a json-c tree, then fills one SkeletonData in a fixed order: bones,
 * slots, skins, events, animations, because later sections look up names in earlier ones. The
 * section readers share a JsonReadContext and return false on the first error, which ends the
 * whole chain. The partly filled data is then dropped, so a reader need not undo what it has
 * appended.
 */
#include "runtime/skeleton/kit/skel_json.h"

#include <json-c/json.h>

#include <algorithm>
#include <cmath>

#include "runtime/skeleton/kit/skel_atlas.h"
#include "runtime/skeleton/kit/skel_json_animation.h"
#include "runtime/skeleton/kit/skel_json_values.h"

namespace skel {

namespace {

bool ReadInherit(JsonReadContext& cx, json_object* o, Inherit* out) {
  std::string mode;
  if (!cx.String(o, "transform", "normal", &mode)) return false;
  static const std::pair<const char*, Inherit> kModes[] = {
      {"normal", Inherit::kNormal},
      {"onlyTranslation", Inherit::kOnlyTranslation},
      {"noRotationOrReflection", Inherit::kNoRotationOrReflection},
      {"noScale", Inherit::kNoScale},
      {"noScaleOrReflection", Inherit::kNoScaleOrReflection},
  };
  for (const auto& [name, value] : kModes) {
    if (mode == name) {
      *out = value;
      return true;
    }
  }
  return cx.Fail("unknown transform mode \"" + mode + "\"");
}

// Appends bones in file order, so a bone's index is its position in data->bones and a parent's
// index is lower than its child's. A pass from front to back thus meets parents first.
bool ReadBones(JsonReadContext& cx, json_object* root, SkeletonData* data) {
  json_object* bones = nullptr;
  if (!cx.Array(root, "bones", &bones)) return false;
  const size_t n = bones == nullptr ? 0 : json_object_array_length(bones);
  for (size_t i = 0; i < n; ++i) {
    // Until the name is read, the array position tells the place, so a bone without a name can
    // still be located.
    JsonPlace place(cx, "bone " + std::to_string(i));
    json_object* o = json_object_array_get_idx(bones, i);
    if (!cx.IsObject(o)) return false;
    BoneData b;
    b.index = static_cast<int>(i);
    if (!cx.RequiredString(o, "name", &b.name)) return false;
    place.Rename("bone \"" + b.name + "\"");
    // This bone is not in the list yet, so a hit means that an earlier bone has the same name.
    if (data->FindBone(b.name) >= 0) return cx.Fail("name used twice");
    std::string parent;
    if (!cx.String(o, "parent", "", &parent)) return false;
    if (i == 0 && !parent.empty()) return cx.Fail("the first bone is the root and has no parent");
    if (i > 0) {
      if (parent.empty()) return cx.Fail("only the first bone may be without parent");
      // Parents come before their children: a parent that is not yet known is
      // missing or later in the list, which is how a cycle would show.
      b.parent = data->FindBone(parent);
      if (b.parent < 0) return cx.Fail("parent \"" + parent + "\" is not an earlier bone");
    }
    if (!cx.Float(o, "length", 0, &b.length) || !cx.Float(o, "x", 0, &b.x) || !cx.Float(o, "y", 0, &b.y) ||
        !cx.Float(o, "rotation", 0, &b.rotation) || !cx.Float(o, "scaleX", 1, &b.scaleX) ||
        !cx.Float(o, "scaleY", 1, &b.scaleY) || !cx.Float(o, "shearX", 0, &b.shearX) ||
        !cx.Float(o, "shearY", 0, &b.shearY) || !ReadInherit(cx, o, &b.inherit)) {
      return false;
    }
    data->bones.push_back(std::move(b));
  }
  if (data->bones.empty()) return cx.Fail("a skeleton needs at least one bone");
  return true;
}

bool ReadBlend(JsonReadContext& cx, json_object* o, BlendMode* out) {
  std::string blend;
  if (!cx.String(o, "blend", "normal", &blend)) return false;
  if (blend == "normal") *out = BlendMode::kNormal;
  else if (blend == "additive") *out = BlendMode::kAdditive;
  else if (blend == "multiply") *out = BlendMode::kMultiply;
  else if (blend == "screen") *out = BlendMode::kScreen;
  else return cx.Fail("unknown blend mode \"" + blend + "\"");
  return true;
}

// Needs data->bones filled, since a slot stores its bone as an index. File order gives the slot
// indices that skins, clipping ends and draw order keys use later.
bool ReadSlots(JsonReadContext& cx, json_object* root, SkeletonData* data) {
  json_object* slots = nullptr;
  if (!cx.Array(root, "slots", &slots)) return false;
  const size_t n = slots == nullptr ? 0 : json_object_array_length(slots);
  for (size_t i = 0; i < n; ++i) {
    JsonPlace place(cx, "slot " + std::to_string(i));
    json_object* o = json_object_array_get_idx(slots, i);
    if (!cx.IsObject(o)) return false;
    SlotData s;
    s.index = static_cast<int>(i);
    if (!cx.RequiredString(o, "name", &s.name)) return false;
    place.Rename("slot \"" + s.name + "\"");
    if (data->FindSlot(s.name) >= 0) return cx.Fail("name used twice");
    std::string bone;
    if (!cx.RequiredString(o, "bone", &bone)) return false;
    s.bone = data->FindBone(bone);
    if (s.bone < 0) return cx.Fail("bone \"" + bone + "\" not found");
    json_object* dark = nullptr;
    s.hasDark = json_object_object_get_ex(o, "dark", &dark);
    if (!cx.ColorField(o, "color", &s.color) || (s.hasDark && !cx.ColorField(o, "dark", &s.dark)) ||
        !cx.String(o, "attachment", "", &s.attachmentName) || !ReadBlend(cx, o, &s.blend)) {
      return false;
    }
    // Overrides the alpha that an eight-digit "dark" may have brought: 11223380 keeps its three
    // colour channels and loses the 80.
    s.dark.a = 1;
    data->slots.push_back(std::move(s));
  }
  return true;
}

// Vertices of a bounding box, mesh or clipping attachment: plain x, y pairs
// when there are exactly two floats per vertex, else the weighted form.
bool ReadVertices(JsonReadContext& cx, json_object* o, int vertexCount, int boneCount, Attachment* a) {
  std::vector<float> raw;
  if (!cx.FloatArray(o, "vertices", &raw)) return false;
  a->worldVerticesLength = vertexCount * 2;
  if (raw.size() == static_cast<size_t>(vertexCount) * 2) {
    // a->bones gets no entries here, which sets the plain form apart from the weighted one.
    a->vertices = std::move(raw);
    return true;
  }
  // Weighted input gives, per vertex, a bone count and then that many groups of four: a bone index
  // and three floats. Counts and indices go to a->bones, the three floats to a->vertices. One
  // vertex given as 2, 0, 1, 2, 0.25, 3, 4, 5, 0.75 makes bones 2, 0, 3 and vertices 1, 2, 0.25,
  // 4, 5, 0.75.
  size_t i = 0;
  for (int v = 0; v < vertexCount; ++v) {
    if (i >= raw.size()) return cx.Fail("weighted vertices end early");
    const float count = raw[i++];
    // The count arrives as a float, so it must be whole and in range before the cast. With 10
    // bones, 0 to 10 pass, while 2.5 and 11 fail.
    if (count < 0 || count > static_cast<float>(boneCount) || count != std::floor(count)) {
      return cx.Fail("bad bone count in weighted vertices");
    }
    const int bones = static_cast<int>(count);
    a->bones.push_back(bones);
    for (int k = 0; k < bones; ++k) {
      // i is at most raw.size() at this point, so the unsigned subtraction cannot wrap.
      if (raw.size() - i < 4) return cx.Fail("weighted vertices end early");
      const float bone = raw[i];
      if (bone < 0 || bone >= static_cast<float>(boneCount) || bone != std::floor(bone)) {
        return cx.Fail("bone index out of range in weighted vertices");
      }
      a->bones.push_back(static_cast<int>(bone));
      a->vertices.insert(a->vertices.end(), {raw[i + 1], raw[i + 2], raw[i + 3]});
      i += 4;
    }
  }
  // Leftover numbers mean that the count and the array disagree. This also refuses vertices given
  // with a count of 0.
  if (i != raw.size()) return cx.Fail("vertices do not match the vertex count");
  return true;
}

// A missing count reads as 0. The cap is checked here, before ReadVertices multiplies the count by
// two.
bool ReadVertexCount(JsonReadContext& cx, json_object* o, int* out) {
  if (!cx.Int(o, "vertexCount", 0, out)) return false;
  if (*out < 0 || *out > kMaxJsonVertices) return cx.Fail("vertex count out of range");
  return true;
}

// Looks up a->path, so the path must be set first. Without an atlas the region is left as it is
// and the read goes on; with one, a missing region is an error.
bool FindRegion(JsonReadContext& cx, const Atlas* atlas, Attachment* a) {
  if (atlas == nullptr) return true;
  a->region = atlas->FindRegion(a->path);
  if (a->region == nullptr) return cx.Fail("region \"" + a->path + "\" not found in the atlas");
  return true;
}

// The vertex count of a mesh follows from its uvs, two per vertex, so 8 uvs mean 4 vertices.
// Vertices and triangle indices are then checked against that count.
bool ReadMesh(JsonReadContext& cx, json_object* o, const Atlas* atlas, int boneCount, Attachment* a) {
  if (!cx.FloatArray(o, "uvs", &a->regionUVs)) return false;
  if (a->regionUVs.size() % 2 != 0) return cx.Fail("odd number of uvs");
  const int vertexCount = static_cast<int>(a->regionUVs.size() / 2);
  if (vertexCount > kMaxJsonVertices) return cx.Fail("vertex count out of range");
  std::vector<float> triangles;
  if (!ReadVertices(cx, o, vertexCount, boneCount, a) || !cx.FloatArray(o, "triangles", &triangles)) return false;
  if (triangles.size() % 3 != 0) return cx.Fail("triangle indices are not a multiple of 3");
  for (float t : triangles) {
    if (t < 0 || t >= static_cast<float>(vertexCount) || t != std::floor(t)) {
      return cx.Fail("triangle index out of range");
    }
    // t is below vertexCount, which is at most kMaxJsonVertices. That limit must stay at or under
    // 65536 for the 16-bit index to keep its value.
    a->triangles.push_back(static_cast<uint16_t>(t));
  }
  if (!cx.Int(o, "hull", 0, &a->hullLength)) return false;
  if (!FindRegion(cx, atlas, a)) return false;
  a->UpdateUVs();
  return true;
}

// One attachment of a skin; *skipped is set for kinds the kit does not draw
// or test (paths, points, linked meshes).
bool ReadAttachment(JsonReadContext& cx, json_object* o, const std::string& key, const Atlas* atlas,
                    const SkeletonData& data, Attachment* a, bool* skipped) {
  std::string type;
  // The defaults chain, so name must be read before path: key "head" with name "head2" and no path
  // looks for region "head2"; with neither, it looks for "head".
  if (!cx.IsObject(o) || !cx.String(o, "name", key, &a->name) || !cx.String(o, "path", a->name, &a->path) ||
      !cx.String(o, "type", "region", &type) || !cx.ColorField(o, "color", &a->color)) {
    return false;
  }
  const int boneCount = static_cast<int>(data.bones.size());
  *skipped = false;
  if (type == "region") {
    a->kind = AttachmentKind::kRegion;
    if (!cx.Float(o, "x", 0, &a->x) || !cx.Float(o, "y", 0, &a->y) || !cx.Float(o, "scaleX", 1, &a->scaleX) ||
        !cx.Float(o, "scaleY", 1, &a->scaleY) || !cx.Float(o, "rotation", 0, &a->rotation) ||
        !cx.Float(o, "width", 32, &a->width) || !cx.Float(o, "height", 32, &a->height) ||
        !FindRegion(cx, atlas, a)) {
      return false;
    }
    a->UpdateRegionOffsets();
    a->UpdateUVs();
    return true;
  }
  if (type == "mesh") {
    a->kind = AttachmentKind::kMesh;
    return ReadMesh(cx, o, atlas, boneCount, a);
  }
  if (type == "boundingbox" || type == "clipping") {
    a->kind = type == "clipping" ? AttachmentKind::kClipping : AttachmentKind::kBoundingBox;
    int count = 0;
    if (!ReadVertexCount(cx, o, &count) || !ReadVertices(cx, o, count, boneCount, a)) return false;
    if (a->kind == AttachmentKind::kClipping) {
      std::string end;
      if (!cx.String(o, "end", "", &end)) return false;
      // -1 stands for a clip without a named end slot. A name that is given has to exist, which
      // needs the slots to be read before the skins.
      a->endSlot = end.empty() ? -1 : data.FindSlot(end);
      if (!end.empty() && a->endSlot < 0) return cx.Fail("end slot \"" + end + "\" not found");
    }
    return true;
  }
  if (type == "path" || type == "point" || type == "linkedmesh") {
    *skipped = true;
    // Returns true so that the rest of the skin is still read; the common fields above were
    // checked even so.
    return true;
  }
  return cx.Fail("unknown attachment type \"" + type + "\"");
}

// Serves both file layouts. slots maps slot names to objects of attachments by key; null makes an
// empty skin that is still stored.
bool ReadSkin(JsonReadContext& cx, const std::string& name, json_object* slots, const Atlas* atlas,
              SkeletonData* data) {
  JsonPlace place(cx, "skin \"" + name + "\"");
  if (data->FindSkin(name) != nullptr) return cx.Fail("name used twice");
  auto skin = std::make_shared<Skin>();
  skin->name = name;
  if (slots != nullptr) {
    if (!cx.IsObject(slots)) return false;
    json_object_object_foreach(slots, slotName, attachments) {
      const int slot = data->FindSlot(slotName);
      if (slot < 0) return cx.Fail(std::string("slot \"") + slotName + "\" not found");
      if (!cx.IsObject(attachments)) return false;
      json_object_object_foreach(attachments, attachmentKey, value) {
        JsonPlace inner(cx, std::string("attachment \"") + attachmentKey + "\"");
        auto a = std::make_shared<Attachment>();
        bool skipped = false;
        if (!ReadAttachment(cx, value, attachmentKey, atlas, *data, a.get(), &skipped)) return false;
        // Stored under the slot index and the file's key, not under a->name, which may differ.
        // Skipped kinds leave no entry.
        if (!skipped) skin->Set(slot, attachmentKey, std::move(a));
      }
    }
  }
  // Taken before the move below, which empties the local pointer. The Skin object itself stays in
  // place, kept alive by data->skins.
  if (name == "default") data->defaultSkin = skin.get();
  data->skins.push_back(std::move(skin));
  return true;
}

// Skins are optional. The array form names a skin inside its element, the object form by its key;
// both end in ReadSkin.
bool ReadSkins(JsonReadContext& cx, json_object* root, const Atlas* atlas, SkeletonData* data) {
  json_object* skins = nullptr;
  if (!json_object_object_get_ex(root, "skins", &skins) || skins == nullptr) return true;
  if (json_object_is_type(skins, json_type_array)) {
    const size_t n = json_object_array_length(skins);
    for (size_t i = 0; i < n; ++i) {
      JsonPlace place(cx, "skin " + std::to_string(i));
      json_object* o = json_object_array_get_idx(skins, i);
      std::string name;
      if (!cx.IsObject(o) || !cx.RequiredString(o, "name", &name)) return false;
      json_object* attachments = nullptr;
      json_object_object_get_ex(o, "attachments", &attachments);
      if (!ReadSkin(cx, name, attachments, atlas, data)) return false;
    }
    return true;
  }
  if (!cx.IsObject(skins)) return false;
  json_object_object_foreach(skins, name, slots) {
    if (!ReadSkin(cx, name, slots, atlas, data)) return false;
  }
  return true;
}

// The values stored here become the defaults of event keys in animations, so events have to be
// read before those.
bool ReadEvents(JsonReadContext& cx, json_object* root, SkeletonData* data) {
  json_object* events = nullptr;
  if (!json_object_object_get_ex(root, "events", &events) || events == nullptr) return true;
  if (!cx.IsObject(events)) return false;
  json_object_object_foreach(events, name, o) {
    JsonPlace place(cx, std::string("event \"") + name + "\"");
    EventData e;
    e.name = name;
    if (!cx.IsObject(o) || !cx.Int(o, "int", 0, &e.intValue) || !cx.Float(o, "float", 0, &e.floatValue) ||
        !cx.String(o, "string", "", &e.stringValue)) {
      return false;
    }
    data->events.push_back(std::move(e));
  }
  return true;
}

}  // namespace

std::unique_ptr<SkeletonData> SkeletonJson::Read(const char* text, size_t length) {
  m_error.clear();
  json_object* root = JsonParseText(text, length, &m_error);
  if (root == nullptr) return nullptr;
  JsonReadContext cx(&m_error);
  auto data = std::make_unique<SkeletonData>();
  // The result is gathered in ok instead of returning early, so that the tree is released at one
  // point below on success and failure alike.
  bool ok = cx.IsObject(root);
  if (ok) {
    json_object* header = nullptr;
    if (json_object_object_get_ex(root, "skeleton", &header) && header != nullptr) {
      JsonPlace place(cx, "skeleton");
      ok = cx.IsObject(header) && cx.Float(header, "x", 0, &data->x) && cx.Float(header, "y", 0, &data->y) &&
           cx.Float(header, "width", 0, &data->width) && cx.Float(header, "height", 0, &data->height);
    }
  }
  // The chain stops at the first failure, so no later reader runs on incomplete data or replaces
  // the message.
  ok = ok && ReadBones(cx, root, data.get()) && ReadSlots(cx, root, data.get()) &&
       ReadSkins(cx, root, m_atlas, data.get()) && ReadEvents(cx, root, data.get()) &&
       ReadAnimations(cx, root, data.get());
  json_object_put(root);
  if (!ok) return nullptr;
  return data;
}

}  // namespace skel
