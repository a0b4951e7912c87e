/*
 * Reads the animations of a skeleton file into timelines and adds them to SkeletonData.
 * ReadAnimation hands each supported section to its own reader, which turns names into indices
 * through the bones, slots and events already in data. A Timeline keeps parallel lists: a key
 * appends its time through ReadTime and then its payload, so both must grow together. An animation
 * joins data once its sections have been read without error.
 */
#include "runtime/skeleton/kit/skel_json_animation.h"

#include <algorithm>
#include <cstring>

namespace skel {

namespace {

// A curve comes as a name, as an array of four numbers, or as a number in "curve" with the others
// in "c2" to "c4". Without a curve, or with "linear", *out is left alone, so the caller has to
// pass a fresh Curve.
bool ReadCurve(JsonReadContext& cx, json_object* key, Curve* out) {
  json_object* c = nullptr;
  if (!json_object_object_get_ex(key, "curve", &c) || c == nullptr) return true;
  if (json_object_is_type(c, json_type_string)) {
    if (std::strcmp(json_object_get_string(c), "stepped") == 0) {
      out->type = Curve::kStepped;
      return true;
    }
    if (std::strcmp(json_object_get_string(c), "linear") == 0) return true;
    return cx.Fail("unknown curve \"" + std::string(json_object_get_string(c)) + "\"");
  }
  // Handles as x1, y1, x2, y2. In the separate form, missing "c2", "c3" and "c4" become 0, 1 and
  // 1: "curve" 0.25 with "c3" 0.75 gives 0.25, 0, 0.75, 1.
  float h[4] = {0, 0, 1, 1};
  if (json_object_is_type(c, json_type_array)) {
    std::vector<float> values;
    if (!cx.FloatArray(key, "curve", &values)) return false;
    if (values.size() != 4) return cx.Fail("a bezier curve has 4 numbers");
    std::copy(values.begin(), values.end(), h);
  } else if (!cx.Float(key, "curve", 0, &h[0]) || !cx.Float(key, "c2", 0, &h[1]) || !cx.Float(key, "c3", 1, &h[2]) ||
             !cx.Float(key, "c4", 1, &h[3])) {
    return false;
  }
  // The handles' x must stay within the segment for time to map to one value.
  if (h[0] < 0 || h[0] > 1 || h[2] < 0 || h[2] > 1) return cx.Fail("bezier handle outside its segment");
  *out = Curve{Curve::kBezier, h[0], h[1], h[2], h[3]};
  return true;
}

// Times must be finite, not negative, and in order.
bool ReadTime(JsonReadContext& cx, json_object* key, Timeline* t) {
  // A key without "time" sits at 0. Equal times are allowed: 0, 0.5, 0.5 passes, while 0.5, 0.4
  // fails.
  float time = 0;
  if (!cx.Float(key, "time", 0, &time)) return false;
  if (time < 0) return cx.Fail("negative key time");
  if (!t->times.empty() && time < t->times.back()) return cx.Fail("keys out of time order");
  t->times.push_back(time);
  return true;
}

// Rotate, translate, scale, shear and colour keys.
bool ReadValueKeys(JsonReadContext& cx, json_object* keys, Timeline* t) {
  // The caller has to set t->kind first, as it decides how many floats a key adds to t->values: 1
  // for rotate, 4 for colour, 2 for the others. Key i starts at i times that number, so scale key
  // 3 begins at index 6.
  if (!json_object_is_type(keys, json_type_array)) return cx.Fail("keys must be an array");
  const size_t n = json_object_array_length(keys);
  for (size_t i = 0; i < n; ++i) {
    json_object* key = json_object_array_get_idx(keys, i);
    Curve curve;
    if (!cx.IsObject(key) || !ReadTime(cx, key, t) || !ReadCurve(cx, key, &curve)) return false;
    // Pushed for keys without a curve too, so that curves and times keep the same length.
    t->curves.push_back(curve);
    float a = 0, b = 0;
    switch (t->kind) {
      case TimelineKind::kRotate: {
        json_object* v = nullptr;
        // If both spellings are present, "value" wins; with neither, the angle is 0.
        const char* name = json_object_object_get_ex(key, "value", &v) ? "value" : "angle";
        if (!cx.Float(key, name, 0, &a)) return false;
        t->values.push_back(a);
        break;
      }
      case TimelineKind::kScale:
        if (!cx.Float(key, "x", 1, &a) || !cx.Float(key, "y", 1, &b)) return false;
        t->values.insert(t->values.end(), {a, b});
        break;
      case TimelineKind::kColor: {
        Color c;
        if (!cx.ColorField(key, "color", &c)) return false;
        t->values.insert(t->values.end(), {c.r, c.g, c.b, c.a});
        break;
      }
      default:
        if (!cx.Float(key, "x", 0, &a) || !cx.Float(key, "y", 0, &b)) return false;
        t->values.insert(t->values.end(), {a, b});
        break;
    }
  }
  return true;
}

// Makes one Timeline per supported kind under a bone, with the bone's index as target. An unknown
// bone is an error, but an unknown kind is passed over with its keys unread.
bool ReadBoneTimelines(JsonReadContext& cx, json_object* bones, const SkeletonData& data, Animation* anim) {
  if (!cx.IsObject(bones)) return false;
  json_object_object_foreach(bones, boneName, timelines) {
    JsonPlace place(cx, std::string("bone \"") + boneName + "\"");
    const int bone = data.FindBone(boneName);
    if (bone < 0) return cx.Fail("bone not found");
    if (!cx.IsObject(timelines)) return false;
    json_object_object_foreach(timelines, kindName, keys) {
      static const std::pair<const char*, TimelineKind> kKinds[] = {
          {"rotate", TimelineKind::kRotate},
          {"translate", TimelineKind::kTranslate},
          {"scale", TimelineKind::kScale},
          {"shear", TimelineKind::kShear},
      };
      const auto* kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                      [&](const auto& k) { return std::strcmp(k.first, kindName) == 0; });
      if (kind == std::end(kKinds)) continue;  // timelines of other kinds are not supported
      Timeline t;
      t.kind = kind->second;
      t.target = bone;
      JsonPlace inner(cx, kindName);
      if (!ReadValueKeys(cx, keys, &t)) return false;
      anim->timelines.push_back(std::move(t));
    }
  }
  return true;
}

// Adds a name per key and no curve. A missing name is stored as an empty string, so that names and
// times stay equal in length.
bool ReadAttachmentKeys(JsonReadContext& cx, json_object* keys, Timeline* t) {
  if (!json_object_is_type(keys, json_type_array)) return cx.Fail("keys must be an array");
  const size_t n = json_object_array_length(keys);
  for (size_t i = 0; i < n; ++i) {
    json_object* key = json_object_array_get_idx(keys, i);
    std::string name;
    if (!cx.IsObject(key) || !ReadTime(cx, key, t) || !cx.String(key, "name", "", &name)) return false;
    t->names.push_back(std::move(name));
  }
  return true;
}

// The kind picks the reader: names for attachments, floats for colours. "color" and "rgba" make
// the same kind of timeline, and a slot that has both gets two.
bool ReadSlotTimelines(JsonReadContext& cx, json_object* slots, const SkeletonData& data, Animation* anim) {
  if (!cx.IsObject(slots)) return false;
  json_object_object_foreach(slots, slotName, timelines) {
    JsonPlace place(cx, std::string("slot \"") + slotName + "\"");
    const int slot = data.FindSlot(slotName);
    if (slot < 0) return cx.Fail("slot not found");
    if (!cx.IsObject(timelines)) return false;
    json_object_object_foreach(timelines, kindName, keys) {
      Timeline t;
      t.target = slot;
      JsonPlace inner(cx, kindName);
      if (std::strcmp(kindName, "attachment") == 0) {
        t.kind = TimelineKind::kAttachment;
        if (!ReadAttachmentKeys(cx, keys, &t)) return false;
      } else if (std::strcmp(kindName, "color") == 0 || std::strcmp(kindName, "rgba") == 0) {
        t.kind = TimelineKind::kColor;
        if (!ReadValueKeys(cx, keys, &t)) return false;
      } else {
        continue;  // timelines of other kinds are not supported
      }
      anim->timelines.push_back(std::move(t));
    }
  }
  return true;
}

bool ReadEventKeys(JsonReadContext& cx, json_object* keys, const SkeletonData& data, Animation* anim) {
  if (!json_object_is_type(keys, json_type_array)) return cx.Fail("keys must be an array");
  Timeline t;
  t.kind = TimelineKind::kEvent;
  const size_t n = json_object_array_length(keys);
  for (size_t i = 0; i < n; ++i) {
    json_object* key = json_object_array_get_idx(keys, i);
    std::string name;
    if (!cx.IsObject(key) || !ReadTime(cx, key, &t) || !cx.RequiredString(key, "name", &name)) return false;
    Event e;
    e.time = t.times.back();
    e.data = data.FindEvent(name);
    if (e.data < 0) return cx.Fail("event \"" + name + "\" not found");
    // The event's own values are the defaults: if it has an "int" of 5, a key without "int" gets 5
    // and a key with "int" 0 gets 0.
    const EventData& d = data.events[static_cast<size_t>(e.data)];
    json_object* s = nullptr;
    // Tells a string written in the key, even an empty one, from one taken from the event's
    // defaults.
    e.hasString = json_object_object_get_ex(key, "string", &s) && s != nullptr;
    if (!cx.Int(key, "int", d.intValue, &e.intValue) || !cx.Float(key, "float", d.floatValue, &e.floatValue) ||
        !cx.String(key, "string", d.stringValue, &e.stringValue)) {
      return false;
    }
    t.events.push_back(std::move(e));
  }
  anim->timelines.push_back(std::move(t));
  return true;
}

// A key moves some slots by an offset in the draw order; the rest keep their
// relative order in the places left.
bool ReadDrawOrderKeys(JsonReadContext& cx, json_object* keys, const SkeletonData& data, Animation* anim) {
  if (!json_object_is_type(keys, json_type_array)) return cx.Fail("keys must be an array");
  Timeline t;
  t.kind = TimelineKind::kDrawOrder;
  const int slotCount = static_cast<int>(data.slots.size());
  const size_t n = json_object_array_length(keys);
  for (size_t i = 0; i < n; ++i) {
    json_object* key = json_object_array_get_idx(keys, i);
    json_object* offsets = nullptr;
    if (!cx.IsObject(key) || !ReadTime(cx, key, &t) || !cx.Array(key, "offsets", &offsets)) return false;
    // Stays empty when the key has no "offsets", while an empty "offsets" array gives the full
    // order 0, 1, 2 and so on.
    std::vector<int> order;
    if (offsets != nullptr) {
      // order[p] is the slot at place p, with -1 for a free place. Moved slots are placed first
      // and the others fill the gaps. With four slots and slot 0 moved by 2, order becomes -1, -1,
      // 0, -1, unchanged holds 1, 2, 3, and the result is 1, 2, 0, 3.
      order.assign(static_cast<size_t>(slotCount), -1);
      std::vector<int> unchanged;
      int original = 0;
      const size_t m = json_object_array_length(offsets);
      for (size_t k = 0; k < m; ++k) {
        json_object* o = json_object_array_get_idx(offsets, k);
        std::string slotName;
        int offset = 0;
        if (!cx.IsObject(o) || !cx.RequiredString(o, "slot", &slotName) || !cx.Int(o, "offset", 0, &offset)) {
          return false;
        }
        const int slot = data.FindSlot(slotName);
        if (slot < 0) return cx.Fail("slot \"" + slotName + "\" not found");
        // original is the next slot not yet dealt with and moves forward, so offsets must list
        // slots in ascending order. A slot listed twice fails here too.
        if (slot < original) return cx.Fail("draw order offsets out of slot order");
        while (original < slot) unchanged.push_back(original++);
        const long target = static_cast<long>(slot) + offset;
        // Also refuses two slots aimed at one place. Otherwise there would be more free places
        // than unchanged slots, and next would run below 0 in the fill loop.
        if (target < 0 || target >= slotCount || order[static_cast<size_t>(target)] != -1) {
          return cx.Fail("draw order offset out of range");
        }
        order[static_cast<size_t>(target)] = original++;
      }
      while (original < slotCount) unchanged.push_back(original++);
      size_t next = unchanged.size();
      // Filling from the back, with unchanged taken from its end, keeps the relative order. Each
      // moved slot took one place, so free places and unchanged slots are equal in number and next
      // ends at 0.
      for (int s = slotCount - 1; s >= 0; --s) {
        if (order[static_cast<size_t>(s)] == -1) order[static_cast<size_t>(s)] = unchanged[--next];
      }
    }
    t.orders.push_back(std::move(order));
  }
  anim->timelines.push_back(std::move(t));
  return true;
}

bool ReadAnimation(JsonReadContext& cx, const char* name, json_object* o, SkeletonData* data) {
  JsonPlace place(cx, std::string("animation \"") + name + "\"");
  if (data->FindAnimation(name) != nullptr) return cx.Fail("name used twice");
  if (!cx.IsObject(o)) return false;
  Animation anim;
  anim.name = name;
  json_object* section = nullptr;
  if (json_object_object_get_ex(o, "bones", &section) && section != nullptr &&
      !ReadBoneTimelines(cx, section, *data, &anim)) {
    return false;
  }
  if (json_object_object_get_ex(o, "slots", &section) && section != nullptr &&
      !ReadSlotTimelines(cx, section, *data, &anim)) {
    return false;
  }
  if (json_object_object_get_ex(o, "events", &section) && section != nullptr) {
    JsonPlace inner(cx, "events");
    if (!ReadEventKeys(cx, section, *data, &anim)) return false;
  }
  // The second spelling is tried when the first is absent.
  if ((json_object_object_get_ex(o, "drawOrder", &section) || json_object_object_get_ex(o, "draworder", &section)) &&
      section != nullptr) {
    JsonPlace inner(cx, "drawOrder");
    if (!ReadDrawOrderKeys(cx, section, *data, &anim)) return false;
  }
  // Times ascend within a timeline, so its last one is its greatest: timelines ending at 0.5 and
  // 1.2 give a duration of 1.2. A timeline without keys has no last time to read.
  for (const Timeline& t : anim.timelines) {
    if (!t.times.empty()) anim.duration = std::max(anim.duration, t.times.back());
  }
  data->animations.push_back(std::move(anim));
  return true;
}

}  // namespace

// Call this after bones, slots and events are in data. A file without animations is valid.
bool ReadAnimations(JsonReadContext& cx, json_object* root, SkeletonData* data) {
  json_object* animations = nullptr;
  if (!json_object_object_get_ex(root, "animations", &animations) || animations == nullptr) return true;
  if (!cx.IsObject(animations)) return false;
  json_object_object_foreach(animations, name, o) {
    if (!ReadAnimation(cx, name, o, data)) return false;
  }
  return true;
}

}  // namespace skel
