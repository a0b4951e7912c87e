// texturegroup_add and texturegroup_delete: texture groups made at run time from
// image files or buffers, with sprites cut from their pages by a definition (a
// struct, or JSON text) naming each sprite's size, origin, box, frames,
// nine-slice settings, collision masks, broadcast messages and frame timing.
#include "runtime/sprite/builtins/texture_group_builtins.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/builtins/builtin_support.h"
#include "runtime/data/buffer.h"
#include "runtime/data/buffer_table.h"
#include "runtime/gfx/texture_groups.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/io/json_convert.h"
#include "runtime/platform/console.h"
#include "runtime/platform/engine_string.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/variable_ids.h"

namespace {

// The last definition message: the error texturegroup_add raises when the
// definition fails.
std::string g_lastMessage;

void Message(const std::string& text) {
  g_lastMessage = text;
  g_Console->Output("%s\n", text.c_str());
}

std::string Quoted(const char* name) { return std::string("\"") + (name != nullptr ? name : "") + "\""; }

// The struct a value holds (an object that is not an instance), or null.
QkObjectBase* StructOf(const RValue* v) {
  if (RValue_Kind(v) != VALUE_OBJECT || v->obj == nullptr || Object_IsInstance(v->obj)) return nullptr;
  return v->obj;
}

const ArrayRef* ArrayOf(const RValue* v) { return RValue_Kind(v) == VALUE_ARRAY ? v->arr : nullptr; }

// Calls fn(name, value) for each member of a struct that has a name.
template <typename Fn>
void ForEachMember(QkObjectBase* o, Fn fn) {
  const VariableMap* map = o != nullptr ? o->m_variables : nullptr;
  for (int32_t i = 0; map != nullptr && i < map->capacity; ++i) {
    const VariableMapEntry& e = map->entries[i];
    if (e.hash == 0 || RValue_IsUnset(e.slot)) continue;
    const char* name = Variable_GetName(e.id);
    if (name == nullptr || name[0] == '<') continue;
    fn(name, e.slot);
  }
}

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
int32_t Int(const RValue* v) { return RValue_ToInt32(v); }
float Real(const RValue* v) { return float(RValue_ToReal(v)); }

struct SpriteDefinition {
  int32_t width = -1, height = -1;
  int32_t xoffset = 0, yoffset = 0;
  float left = 0, top = 0, right = 0, bottom = 0;
  bool rightSet = false, bottomSet = false;
  float speed = 30;
  int32_t speedType = 0;
  bool rotated = false;
  int32_t bboxKind = -1;
  const ArrayRef* frames = nullptr;
  QkObjectBase* nineSlice = nullptr;
  const ArrayRef* messages = nullptr;
  const ArrayRef* frameInfo = nullptr;
  std::vector<const ArrayRef*> masks;
};

}  // namespace

// The keys are compared by name as each member is met: nothing to look up.
void TextureGroup_InitDefinitionKeys() {}

// One bit of a mask over a box `rowBytes` wide: most significant bit first.
void Mask_SetBit(std::vector<uint8_t>* mask, uint32_t rowBytes, int32_t x, int32_t y) {
  const size_t at = size_t(y) * rowBytes + size_t(x >> 3);
  if (at < mask->size()) (*mask)[at] |= uint8_t(0x80u >> (x & 7));
}

// One frame's page entry; the sprite's final size is the default area.
TPageEntry TextureGroup_ParseFrame(const TextureGroup* group, const char* sprite, QkObjectBase* frame, int32_t width,
                                   int32_t height) {
  const int32_t first = group->pageCount > 0 ? group->pages[0] : -1;
  TPageEntry e{0, 0, int16_t(width), int16_t(height), 0, 0, int16_t(width), int16_t(height), int16_t(width),
               int16_t(height), int16_t(first)};
  ForEachMember(frame, [&](const char* key, const RValue* v) {
    // Only a known key's value is a number: an unknown one is only named.
    const auto n = [&] { return int16_t(Int(v)); };
    if (Is(key, "tp")) {
      // A page outside the group's is its first page: a frame always lies on one of its own.
      const int32_t tp = Int(v);
      e.texture = int16_t(tp >= 0 && tp < group->pageCount ? group->pages[tp] : first);
    } else if (Is(key, "texture")) e.texture = n();
    else if (Is(key, "x")) e.x = n();
    else if (Is(key, "y")) e.y = n();
    else if (Is(key, "w")) e.w = n();
    else if (Is(key, "h")) e.h = n();
    else if (Is(key, "x_offset")) e.xOffset = n();
    else if (Is(key, "y_offset")) e.yOffset = n();
    else if (Is(key, "crop_width")) e.cropWidth = n();
    else if (Is(key, "crop_height")) e.cropHeight = n();
    else if (Is(key, "original_width")) e.frameWidth = n();
    else if (Is(key, "original_height")) e.frameHeight = n();
    else Message("unknown frame definition key " + Quoted(key) + " for sprite " + Quoted(sprite));
  });
  return e;
}

void TextureGroup_ParseNineSlice(CSprite* s, const char* sprite, QkObjectBase* settings) {
  int32_t insets[4] = {0, 0, 0, 0};  // left, top, right, bottom
  int32_t modes[5] = {0, 0, 0, 0, 0};
  ForEachMember(settings, [&](const char* key, const RValue* v) {
    const char* const insetKeys[4] = {"left", "top", "right", "bottom"};
    const char* const modeKeys[5] = {"tilemode_left", "tilemode_top", "tilemode_right", "tilemode_bottom",
                                     "tilemode_centre"};
    for (int i = 0; i < 4; ++i) {
      if (Is(key, insetKeys[i])) {
        insets[i] = Int(v);
        return;
      }
    }
    for (int i = 0; i < 5; ++i) {
      if (Is(key, modeKeys[i])) {
        modes[i] = Int(v);
        return;
      }
    }
    Message("unknown nineslice definition key " + Quoted(key) + " for sprite " + Quoted(sprite));
  });
  auto* n = new CNineSliceData();
  s->SetNineSlice(n);
  n->SetInsets(insets[0], insets[1], insets[2], insets[3]);
  for (int i = 0; i < 5; ++i) n->SetTileMode(i, modes[i]);
  n->enabled = true;
  n->MarkDirty();
}

bool TextureGroup_ParseMessage(const char* sprite, QkObjectBase* item, SpriteSequenceMessage* out) {
  *out = {0, ""};
  ForEachMember(item, [&](const char* key, const RValue* v) {
    if (Is(key, "frame")) out->frame = Real(v);
    else if (Is(key, "message")) out->text = RValue_Kind(v) == VALUE_STRING ? QkGetString(v, 0) : "";
    else Message("unknown broadcast message definition key " + Quoted(key) + " for sprite " + Quoted(sprite));
  });
  return true;
}

bool TextureGroup_ParseFrameInfo(const char* sprite, QkObjectBase* item, SpriteSequenceFrame* out) {
  *out = {0, 0, 0};
  ForEachMember(item, [&](const char* key, const RValue* v) {
    if (Is(key, "frame")) out->frame = Real(v);
    else if (Is(key, "duration")) out->duration = Real(v);
    else if (Is(key, "image_index")) out->image = Int(v);
    else Message("unknown frame info definition key " + Quoted(key) + " for sprite " + Quoted(sprite));
  });
  return true;
}

// Masks over the box just set, by bbox_kind: given ones copied (0, -1), the
// inscribed ellipse (2) or diamond (3); any other kind (the rectangle, 1,
// among them) leaves its one mask clear. The group's masks share one bound,
// `bytesLeft` of it still free.
void TextureGroup_ParseCollisionMasks(CSprite* s, const char* sprite, const SpriteDefinition& d, int64_t* bytesLeft) {
  if (d.bboxKind < 0 && d.masks.empty()) return;
  // Masks are sized by the box: one the mask tests cannot use builds none.
  if (!SpriteBox_FitsMask(s->bboxLeft, s->bboxTop, s->bboxRight, s->bboxBottom)) {
    Message("error bounding box of sprite " + Quoted(sprite) +
            " must be finite and less than 32768 pixels a side for its collision masks");
    return;
  }
  const bool given = d.bboxKind == 0 || d.bboxKind == -1;
  const int32_t count = (given && d.masks.size() > 1) ? s->frameCount : 1;
  const uint32_t rowBytes = s->MaskRowBytes(), rows = s->MaskRows();
  const size_t size = size_t(rowBytes) * rows;
  const int64_t need = int64_t(count) * int64_t(size);
  if (need > *bytesLeft) {
    Message("error collision masks of sprite " + Quoted(sprite) + " need " + std::to_string(need) +
            " bytes, more than the " + std::to_string(*bytesLeft) + " left to the texture group's masks");
    return;
  }
  *bytesLeft -= need;
  s->ownedMasks.assign(size_t(count), std::vector<uint8_t>(size, 0));
  s->separateMasks = count > 1;
  if (given) {
    if (int32_t(d.masks.size()) != count) {
      Message("error unexpected number of masks for sprite " + Quoted(sprite) + " expected " + std::to_string(count) +
              " got " + std::to_string(d.masks.size()));
    }
    for (size_t m = 0; m < std::min(d.masks.size(), size_t(count)); ++m) {
      const ArrayRef* a = d.masks[m];
      if (size_t(a->length) != size) {
        Message("error unexpected size of mask " + std::to_string(m) + " for sprite " + Quoted(sprite) + " expected " +
                std::to_string(size) + " got " + std::to_string(a->length));
      }
      for (size_t i = 0; i < std::min(size_t(a->length), size); ++i) s->ownedMasks[m][i] = uint8_t(Int(&a->items[i]));
    }
  } else if (d.bboxKind == 2 || d.bboxKind == 3) {
    const float cx = (s->bboxLeft + s->bboxRight) / 2, cy = (s->bboxTop + s->bboxBottom) / 2;
    const float rx = cx - s->bboxLeft + 0.5f, ry = cy - s->bboxTop + 0.5f;
    for (uint32_t y = 0; y < rows; ++y) {
      for (int32_t x = 0; x <= int32_t(s->bboxRight - s->bboxLeft); ++x) {
        const float dx = (s->bboxLeft + float(x) - cx) / rx, dy = (s->bboxTop + float(y) - cy) / ry;
        const bool inside = d.bboxKind == 2 ? dx * dx + dy * dy < 1 : std::fabs(dx) + std::fabs(dy) < 1;
        if (inside) Mask_SetBit(&s->ownedMasks[0], rowBytes, x, int32_t(y));
      }
    }
  } else if (d.bboxKind == 4) {
    Message("error unable to set a spine collision for sprite " + Quoted(sprite));
  }
  s->collisionKind = SPRITE_COLLISION_PRECISE;
}

int32_t TextureGroup_ParseSprite(const TextureGroup* group, const char* name, QkObjectBase* def) {
  GroupParse alone;
  return TextureGroup_ParseSprite(group, name, def, &alone);
}

int32_t TextureGroup_ParseSprite(const TextureGroup* group, const char* name, QkObjectBase* def, GroupParse* parse) {
  SpriteDefinition d;
  ForEachMember(def, [&](const char* key, const RValue* v) {
    auto wrongType = [&](const char* what) { Message("sprite " + Quoted(name) + what); };
    if (Is(key, "width")) d.width = Int(v);
    else if (Is(key, "height")) d.height = Int(v);
    else if (Is(key, "xoffset")) d.xoffset = Int(v);
    else if (Is(key, "yoffset")) d.yoffset = Int(v);
    else if (Is(key, "bbox_left")) d.left = Real(v);
    else if (Is(key, "bbox_top")) d.top = Real(v);
    else if (Is(key, "bbox_right")) d.right = Real(v), d.rightSet = true;
    else if (Is(key, "bbox_bottom")) d.bottom = Real(v), d.bottomSet = true;
    else if (Is(key, "frame_speed")) d.speed = Real(v);
    else if (Is(key, "frame_type")) d.speedType = Int(v);
    else if (Is(key, "rotated_bounds")) d.rotated = RValue_ToBool(v);
    else if (Is(key, "bbox_kind")) d.bboxKind = Int(v);
    else if (Is(key, "frames")) {
      if ((d.frames = ArrayOf(v)) == nullptr) wrongType(" frames entry should be an array");
    } else if (Is(key, "nineslice")) {
      if ((d.nineSlice = StructOf(v)) == nullptr) wrongType(" nineslice entry should be a struct");
    } else if (Is(key, "messages")) {
      if ((d.messages = ArrayOf(v)) == nullptr) wrongType(" messages entry should be an array");
    } else if (Is(key, "frame_info")) {
      if ((d.frameInfo = ArrayOf(v)) == nullptr) wrongType(" frame_info entry should be an array");
    } else if (Is(key, "collision_mask")) {
      if (const ArrayRef* a = ArrayOf(v)) d.masks.push_back(a);
      else wrongType(" collision_mask entry should be an array");
    } else if (Is(key, "collision_masks")) {
      const ArrayRef* a = ArrayOf(v);
      if (a == nullptr) wrongType(" collision_masks entry should be an array");
      for (int32_t i = 0; a != nullptr && i < a->length; ++i) {
        if (const ArrayRef* m = ArrayOf(&a->items[i])) d.masks.push_back(m);
      }
    } else {
      Message("unknown sprite definition key " + Quoted(key) + " for sprite " + Quoted(name));
    }
  });
  if (!d.rightSet) d.right = float(d.width - 1);
  if (!d.bottomSet) d.bottom = float(d.height - 1);

  std::vector<TPageEntry> entries;
  for (int32_t i = 0; d.frames != nullptr && i < d.frames->length; ++i) {
    if (QkObjectBase* f = StructOf(&d.frames->items[i])) {
      entries.push_back(TextureGroup_ParseFrame(group, name, f, d.width, d.height));
    }
  }
  const int32_t index = Sprite_New(name);
  CSprite* s = Sprite_Get(index);
  if (s == nullptr) return -1;
  // The group's from here on, whatever a later value raises.
  parse->sprites.push_back(index);
  s->width = d.width;
  s->height = d.height;
  s->originX = d.xoffset;
  s->originY = d.yoffset;
  s->frameCount = int32_t(entries.size());
  s->playbackSpeed = d.speed;
  s->playbackSpeedType = d.speedType;
  s->bboxMode = d.rotated ? SPRITE_BBOX_MANUAL : SPRITE_BBOX_AUTOMATIC;
  s->bboxLeft = std::min(d.left, d.right), s->bboxRight = std::max(d.left, d.right);
  s->bboxTop = std::min(d.top, d.bottom), s->bboxBottom = std::max(d.top, d.bottom);
  s->collisionKind = SPRITE_COLLISION_RECT;
  s->SetOwnedEntries(entries);
  s->ComputeBoundingRadius();
  TextureGroup_ParseCollisionMasks(s, name, d, &parse->maskBytesLeft);
  if (d.nineSlice != nullptr) {
    TextureGroup_ParseNineSlice(s, name, d.nineSlice);
  } else {
    s->SetNineSlice(nullptr);
  }
  SpriteSequenceSpec spec;
  for (int32_t i = 0; d.messages != nullptr && i < d.messages->length; ++i) {
    SpriteSequenceMessage m;
    if (QkObjectBase* o = StructOf(&d.messages->items[i]); o != nullptr && TextureGroup_ParseMessage(name, o, &m)) {
      spec.messages.push_back(m);
    }
  }
  for (int32_t i = 0; d.frameInfo != nullptr && i < d.frameInfo->length; ++i) {
    SpriteSequenceFrame f;
    if (QkObjectBase* o = StructOf(&d.frameInfo->items[i]); o != nullptr && TextureGroup_ParseFrameInfo(name, o, &f)) {
      spec.frames.push_back(f);
    }
  }
  if ((!spec.messages.empty() || !spec.frames.empty()) && g_SpriteSequenceHooks.make != nullptr) {
    if (spec.frames.empty()) {
      for (int32_t m = 0; m < s->frameCount; ++m) spec.frames.push_back({float(m), 1, m});
    }
    spec.length = float(s->frameCount);
    spec.speed = s->playbackSpeed;
    spec.speedType = s->playbackSpeedType;
    spec.xorigin = float(s->originX);
    spec.yorigin = float(s->originY);
    s->sequence = g_SpriteSequenceHooks.make(spec);
  }
  return index;
}

namespace {

// The sprites a definition made become the group's list when it ends, also
// when a value raises part way.
class SpriteListStore {
 public:
  SpriteListStore(TextureGroup* group, const std::vector<int32_t>* sprites) : m_group(group), m_sprites(sprites) {}
  ~SpriteListStore() {
    if (m_sprites->empty()) return;
    auto* list = static_cast<int32_t*>(
        MemoryManager::Alloc(sizeof(int32_t) * m_sprites->size(), __FILE__, __LINE__, false));
    if (list == nullptr) return;
    std::copy(m_sprites->begin(), m_sprites->end(), list);
    m_group->sprites = list;
    m_group->spriteCount = int32_t(m_sprites->size());
    m_group->ownsLists = 1;
  }
  SpriteListStore(const SpriteListStore&) = delete;
  SpriteListStore& operator=(const SpriteListStore&) = delete;

 private:
  TextureGroup* m_group;
  const std::vector<int32_t>* m_sprites;
};

}  // namespace

bool TextureGroup_ParseDefinition(int32_t groupIndex, QkObjectBase* def) {
  TextureGroup* group = TextureGroup_Get(groupIndex);
  if (group == nullptr || def == nullptr) return true;
  bool ok = true;
  GroupParse parse;
  const SpriteListStore store(group, &parse.sprites);
  ForEachMember(def, [&](const char* key, const RValue* v) {
    if (!Is(key, "sprites")) {
      Message(std::string("unknown texture group style key ") + key);
      ok = false;
      return;
    }
    ForEachMember(StructOf(v), [&](const char* sprite, const RValue* sv) {
      QkObjectBase* spriteDef = StructOf(sv);
      if (spriteDef == nullptr) {
        Message("sprite definition for " + Quoted(sprite) + " must be a struct");
        ok = false;
        return;
      }
      TextureGroup_ParseSprite(group, sprite, spriteDef, &parse);
    });
  });
  return ok;
}

namespace {

char* Copy(const char* text) { return EngineString_Dup(text != nullptr ? text : "", __FILE__, __LINE__); }

// One source of the group as taken from its argument: a buffer reference, or
// a file name, and the path of the file of the save area or the bundle once
// found (the file found now is the one the page loads from later).
struct GroupSource {
  bool isRef = false;
  int32_t buffer = -1;
  bool hasName = false;
  std::string name, path;
};

// What a source argument names. The text form of a value (a struct's
// toString) may run script code, so this is done before the group slot is
// held; nothing here raises.
void TakeSource(const RValue* source, GroupSource* out) {
  if (RValue_Kind(source) == VALUE_REF) {
    out->isRef = true;
    out->buffer = (source->i64 >> 32) == kRefTagBuffer ? int32_t(source->i64 & 0xFFFFFFFF) : -1;
    return;
  }
  const char* file = QkGetString(source, 0);
  out->hasName = file != nullptr;
  out->name = file != nullptr ? file : "";
}

// Finds a taken source; false after the error of a missing buffer or file.
bool FindSource(GroupSource* source) {
  if (source->isRef) {
    if (Buffer_Get(source->buffer) == nullptr) {
      Code_Error("invalid buffer reference");
      return false;
    }
    return true;
  }
  const char* file = source->name.c_str();
  char path[kLoadSavePathSize];
  const bool found = source->hasName && ((LoadSave_SaveFileExists(file) && LoadSave_ResolveSavePath(file, path, sizeof path)) ||
                                         LoadSave_ResolveBundlePath(file, path, sizeof path));
  if (!found) {
    Code_Error("unable to find texture %s\n", file);
    return false;
  }
  source->path = path;
  return true;
}

// Gives the group one source just found (a use of its buffer held) and its
// placeholder page.
void AddSource(TextureGroup* g, int32_t groupIndex, int32_t at, const GroupSource& source) {
  if (source.buffer >= 0) {
    if (IBuffer* b = Buffer_Get(source.buffer)) {
      ++b->useCount;
      g->pageBuffers[at].buffer = source.buffer;
    }
  } else {
    g->sourcePaths[at] = Copy(source.path.c_str());
  }
  const int32_t id = GR_Texture_CreateFromTXTR(nullptr, 0, 0, false);
  if (TexturePage* p = GR_Texture_Lookup(id)) {
    p->group = groupIndex;
    p->txtrIndex = -2;
    p->indexInGroup = at;
  }
  g->pages[at] = id;
  g->pageCount = at + 1;
}

void F_TextureGroupAdd(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_SetUndefined(&result);
  static bool s_keysReady = false;
  if (!s_keysReady) {
    TextureGroup_InitDefinitionKeys();
    s_keysReady = true;
  }
  const char* name = QkGetString(args, 0);
  if (TextureGroup_FindByName(name) >= 0) {
    Code_Error("texturegroup_add(): error - texture group with name \"%s\" already exists\n", name);
    return;
  }
  const ArrayRef* list = ArrayOf(&args[1]);
  const int32_t count = list != nullptr ? list->length : 1;
  std::vector<GroupSource> sources;
  // A text form (a struct's toString) may shorten the array meanwhile.
  for (int32_t i = 0; i < count && (list == nullptr || i < list->length); ++i) {
    sources.emplace_back();
    TakeSource(list != nullptr ? &list->items[i] : &args[1], &sources.back());
  }
  // The slot is taken before any source is found: a missing one raises with
  // the group already there, holding the sources before it (so the name is
  // taken and texturegroup_delete removes it).
  int32_t groupIndex = -1;
  TextureGroup* g = TextureGroup_AddSlot(&groupIndex);
  if (g == nullptr) return;
  g->name = Copy(name);
  g->extension = Copy("");
  g->ownsName = 1;
  g->loadType = kTexGroupRunTime;
  const size_t n = sources.size();
  g->sourcePaths = static_cast<char**>(MemoryManager::Alloc(sizeof(char*) * std::max<size_t>(n, 1), __FILE__, __LINE__, true));
  g->pageBuffers = static_cast<TextureGroupBuffer*>(
      MemoryManager::Alloc(sizeof(TextureGroupBuffer) * std::max<size_t>(n, 1), __FILE__, __LINE__, false));
  g->pages = static_cast<int32_t*>(MemoryManager::Alloc(sizeof(int32_t) * std::max<size_t>(n, 1), __FILE__, __LINE__, false));
  if (g->sourcePaths == nullptr || g->pageBuffers == nullptr || g->pages == nullptr) return;
  for (size_t i = 0; i < n; ++i) g->pageBuffers[i] = TextureGroupBuffer{};
  for (size_t i = 0; i < n; ++i) {
    if (!FindSource(&sources[i])) return;
    AddSource(g, groupIndex, int32_t(i), sources[i]);
  }
  // The parsed definition is freed however the call ends.
  struct Parsed {
    RValue v;
    Parsed() { RValue_SetUndefined(&v); }
    ~Parsed() { RValue_Free(&v); }
  } parsedHolder;
  RValue& parsed = parsedHolder.v;
  QkObjectBase* def = StructOf(&args[2]);
  if (def == nullptr) {
    if (!Json_Parse(&parsed, QkGetString(args, 2))) {
      Code_Error("json parsing error - %s", Json_LastError().c_str());
      return;
    }
    def = StructOf(&parsed);
  }
  g_lastMessage.clear();
  const bool ok = TextureGroup_ParseDefinition(groupIndex, def);
  if (!ok) Code_Error("%s", g_lastMessage.c_str());
}

void F_TextureGroupDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int32_t index = RValue_Kind(&args[0]) == VALUE_STRING ? TextureGroup_FindByName(QkGetString(args, 0)) : -1;
  Result_SetBool(result, index >= 0 && TextureGroup_Delete(index));
}

const BuiltinRow kRows[] = {
    {"texturegroup_add", F_TextureGroupAdd, 3},
    {"texturegroup_delete", F_TextureGroupDelete, 1},
};

}  // namespace

BuiltinGroup TextureGroup_AddBuiltins() { return BuiltinGroup_Of(kRows); }
