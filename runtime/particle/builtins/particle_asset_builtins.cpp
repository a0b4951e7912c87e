/*
 * Turns script structs into particle-system assets and turns assets or live systems back into
 * structs. On the way in, F_ParticleAdd appends an asset, then KeyReader objects sharing one error
 * string read the struct, ReadEmitter its emitters and ReadType their inline types. The first
 * error stops all further reading, and the half-built asset is freed before the error is raised.
 * On the way out, AssetInfo and InstanceInfo each collect a list of emitters and pass it to
 * AddEmitters, which builds the nested structs through EmitterInfo and TypeInfo. The keys written
 * largely match the keys read.
 */
#include "runtime/particle/builtins/particle_asset_builtins.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "runtime/builtins/builtin_support.h"
#include "runtime/particle/particle_asset.h"
#include "runtime/particle/particle_system.h"
#include "runtime/particle/particle_type.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/script/function_registry.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/struct.h"

namespace {

#define BUILTIN(name)                                                                             \
  void name([[maybe_unused]] RValue &result, CInstance *, CInstance *, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue *args)

// Taken from the running builtin, so helpers shared by several builtins report the one the script
// called.
const char *Name() { return Function_GetName(g_CurrentBuiltin); }

int32_t Trunc(double v) {
  // The bounds are exclusive and one past the int32 range, so -2147483648.5 still truncates to
  // -2147483648. NaN fails both comparisons, which is why the test is written negated: NaN,
  // infinities and values out of range give 0 instead of an undefined conversion.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return 0;
  return int32_t(v);
}

bool IsStruct(const RValue *v) {
  // The kind is tested first because obj is meaningful only for object values; m_objectKind then
  // tells structs from other script objects.
  return RValue_Kind(v) == VALUE_OBJECT && v->obj != nullptr && v->obj->m_objectKind == OBJECT_KIND_STRUCT;
}

// Reads the keys of one struct in order; the first wrong one is kept as the
// message and every later read does nothing.
class KeyReader {
 public:
  // Neither pointer is owned: the error string and the struct must outlive the reader. Readers
  // given the same string stop together, so a failure in a nested struct also fails the reader of
  // the struct around it.
  KeyReader(std::string *error, QkObjectBase *s, std::string prefix)
      : m_error(error), m_struct(s), m_prefix(std::move(prefix)) {}

  // An empty string is the "no error yet" state, so a message must never be empty.
  bool Failed() const { return !m_error->empty(); }

  // The member, or null when the key is missing (or an error came before).
  const RValue *Get(const char *key) const {
    if (Failed()) return nullptr;
    const RValue *v = m_struct->FindMember(key);
    // A member that exists but is unset counts as missing.
    return v != nullptr && !RValue_IsUnset(v) ? v : nullptr;
  }
  void KindError(const char *key, const RValue *v, const char *wanted) {
    // The prefix gives the path to the key, as in "emitters[2].parttype.sprite".
    Fail("%s %s%s invalid type (%s) needs to be %s", Name(), m_prefix.c_str(), key, RValue_GetKindName(v), wanted);
  }
  void ValueError(const char *key, int32_t value, const char *wanted) {
    Fail("%s %s%s invalid value (%d) needs to be a valid %s", Name(), m_prefix.c_str(), key, value, wanted);
  }

  // Returns true only when *out was written. A missing key or a wrong kind leaves *out alone,
  // which is how a record keeps its default for keys the struct does not have. Bools are refused
  // here.
  bool Number(const char *key, double *out) {
    const RValue *v = Get(key);
    if (v == nullptr) return false;
    if (RValue_Kind(v) != VALUE_REAL) {
      KindError(key, v, "a number");
      return false;
    }
    *out = v->real;
    return true;
  }
  void Float(const char *key, float *out) {
    double d = 0;
    if (Number(key, &d)) *out = float(d);
  }
  void Double(const char *key, double *out) { Number(key, out); }
  void Int(const char *key, int32_t *out) {
    double d = 0;
    // Fractions are dropped without an error, 2.9 becoming 2; Choice is the strict form.
    if (Number(key, &d)) *out = Trunc(d);
  }
  // A number that must be one of [lo, hi] exactly.
  void Choice(const char *key, int32_t *out, int32_t lo, int32_t hi, const char *constant) {
    double d = 0;
    if (!Number(key, &d)) return;
    const int32_t i = Trunc(d);
    // Comparing back with d refuses fractions and values Trunc could not hold: 1.5 gives i = 1 and
    // 1e12 gives i = 0, and neither equals d. The message shows the truncated value, not the one
    // the script passed.
    if (double(i) != d || i < lo || i > hi) {
      ValueError(key, i, constant);
      return;
    }
    *out = i;
  }
  // T follows the target field, since some switches are bools and others may be integers. Numbers
  // are accepted as well as bools; both are read from the real member, and a nonzero value is
  // true.
  template <typename T>
  void Bool(const char *key, T *out) {
    const RValue *v = Get(key);
    if (v == nullptr) return;
    if (RValue_Kind(v) != VALUE_REAL && RValue_Kind(v) != VALUE_BOOL) {
      KindError(key, v, "a bool");
      return;
    }
    *out = v->real != 0;
  }
  void Text(const char *key, std::string *out) {
    const RValue *v = Get(key);
    if (v == nullptr) return;
    if (RValue_Kind(v) != VALUE_STRING) {
      KindError(key, v, "a string");
      return;
    }
    *out = v->str != nullptr && v->str->text != nullptr ? v->str->text : "";
  }
  // A reference of the kind: its index, unchecked.
  void Ref(const char *key, int32_t *out, int32_t tag, const char *wanted) {
    const RValue *v = Get(key);
    if (v == nullptr) return;
    // A reference packs its kind's tag in the high 32 bits and its index in the low 32. With tag 5
    // and index 3 the value is 0x0000000500000003; low bits of 0xFFFFFFFF come back as index -1.
    if (RValue_Kind(v) != VALUE_REF || int32_t(uint64_t(v->i64) >> 32) != tag) {
      KindError(key, v, wanted);
      return;
    }
    *out = int32_t(uint32_t(uint64_t(v->i64)));
  }

 private:
  // The format attribute counts the hidden this as argument 1, so the format is 2 and the values
  // start at 3.
  void Fail(const char *format, ...) __attribute__((format(printf, 2, 3))) {
    // Keeps the first message, even when ValueError or KindError is called after an earlier
    // failure.
    if (Failed()) return;
    char buffer[1024];
    va_list list;
    va_start(list, format);
    // Longer messages are cut to 1023 characters and stay terminated.
    std::vsnprintf(buffer, sizeof buffer, format, list);
    va_end(list);
    *m_error = buffer;
  }

  std::string *m_error;
  QkObjectBase *m_struct;
  std::string m_prefix;
};

constexpr const char *kTypeRef = "a particle type ref";

// Fills a type that already holds its creation defaults; absent keys leave those in place. After a
// failure the remaining calls run but change nothing except colour_mode, so the caller has to
// check the reader and discard the type.
void ReadType(KeyReader &r, ParticleType &t) {
  r.Ref("sprite", &t.sprite, kRefTagSprite, "a sprite ref");
  r.Int("frame", &t.subimage);
  r.Bool("animate", &t.animate);
  r.Bool("stretch", &t.stretch);
  r.Bool("random", &t.random_subimage);
  // Looser than Choice: the number is truncated before the range test, so 2.7 is taken as shape 2,
  // while 14 is an error.
  double shape = 0;
  if (r.Number("shape", &shape)) {
    const int32_t s = Trunc(shape);
    if (s < 0 || s > 13) {
      r.ValueError("shape", s, "particle shape constant");
    } else {
      t.shape = s;
    }
  }
  r.Float("size_xmin", &t.size_min_x);
  r.Float("size_xmax", &t.size_max_x);
  r.Float("size_ymin", &t.size_min_y);
  r.Float("size_ymax", &t.size_max_y);
  r.Float("size_xincr", &t.size_incr_x);
  r.Float("size_yincr", &t.size_incr_y);
  r.Float("size_xwiggle", &t.size_wiggle_x);
  r.Float("size_ywiggle", &t.size_wiggle_y);
  r.Float("xscale", &t.scale_x);
  r.Float("yscale", &t.scale_y);
  r.Int("life_min", &t.life_min);
  r.Int("life_max", &t.life_max);
  // The index is stored without testing that the type exists, here and for step_type.
  r.Ref("death_type", &t.death_type, kParticleTypeRefTag, kTypeRef);
  r.Int("death_number", &t.death_number);
  r.Ref("step_type", &t.step_type, kParticleTypeRefTag, kTypeRef);
  r.Int("step_number", &t.step_number);
  r.Float("speed_min", &t.speed_min);
  r.Float("speed_max", &t.speed_max);
  r.Float("speed_incr", &t.speed_incr);
  r.Float("speed_wiggle", &t.speed_wiggle);
  r.Float("dir_min", &t.dir_min);
  r.Float("dir_max", &t.dir_max);
  r.Float("dir_incr", &t.dir_incr);
  r.Float("dir_wiggle", &t.dir_wiggle);
  r.Float("grav_amount", &t.gravity_amount);
  r.Float("grav_dir", &t.gravity_direction);
  r.Float("ang_min", &t.ang_min);
  r.Float("ang_max", &t.ang_max);
  r.Float("ang_incr", &t.ang_incr);
  r.Float("ang_wiggle", &t.ang_wiggle);
  r.Bool("ang_relative", &t.ang_relative);
  // Set even when no colour key is given; a "color_mode" key, which TypeInfo writes, is not read
  // back.
  t.colour_mode = kPartColourThree;
  for (int i = 0; i < 3; ++i) {
    const std::string key = "color" + std::to_string(i + 1);
    // fmod brings the number within 32 bits so the conversion to int64 is defined: 4294967551
    // becomes 255, and -1 becomes 0xFFFFFFFF. NaN and infinities give 0.
    double c = 0;
    // Colours keep their low 32 bits.
    if (r.Number(key.c_str(), &c)) t.colour_params[i] = std::isfinite(c) ? int32_t(uint32_t(int64_t(std::fmod(c, 4294967296.0)))) : 0;
  }
  r.Float("alpha1", &t.alpha_start);
  r.Float("alpha2", &t.alpha_middle);
  r.Float("alpha3", &t.alpha_end);
  r.Bool("additive", &t.additive);
}

// One element of emitters: a new emitter asset placed in the list, or null
// after the message.
ParticleEmitter *ReadEmitter(std::string *error, QkObjectBase *s, int32_t j, ParticleSystemAsset *asset) {
  // Owned by this function until it is returned; the caller then places it in the emitter asset
  // list.
  auto *e = new ParticleEmitter;
  ParticleEmitter_ResetRecord(e);
  KeyReader r(error, s, "emitters[" + std::to_string(j) + "].");
  std::string name;
  r.Text("name", &name);
  // Assigned even when the key is missing, so an unnamed emitter gets an empty name.
  e->name = name;
  r.Choice("mode", &e->mode, -1, 1, "particle emitter mode constant");
  r.Float("number", &e->number);
  r.Bool("relative", &e->relative);
  r.Double("delay_min", &e->delay_min);
  r.Double("delay_max", &e->delay_max);
  r.Choice("delay_unit", &e->delay_unit, 0, 1, "time source unit constant");
  r.Double("interval_min", &e->interval_min);
  r.Double("interval_max", &e->interval_max);
  r.Choice("interval_unit", &e->interval_unit, 0, 1, "time source unit constant");
  r.Float("xmin", &e->xmin);
  r.Float("xmax", &e->xmax);
  r.Float("ymin", &e->ymin);
  r.Float("ymax", &e->ymax);
  r.Choice("distribution", &e->distribution, 0, 2, "particle emitter distribution constant");
  r.Choice("shape", &e->shape, 0, 3, "particle emitter shape constant");
  r.Bool("enabled", &e->enabled);
  // The type may be a reference to an existing one or a struct describing a new one. Only a type
  // made from a struct is recorded as owned by the asset; a referenced type stays with whoever
  // made it.
  if (const RValue *p = r.Get("parttype")) {
    if (RValue_Kind(p) == VALUE_REF) {
      r.Ref("parttype", &e->particle_type, kParticleTypeRefTag, kTypeRef);
    } else if (IsStruct(p)) {
      const int32_t index = ParticleType_Create();
      ParticleType *t = ParticleType_Get(index);
      // Shares the error string with r, so a bad key in the type also makes r.Failed() true below.
      KeyReader tr(error, p->obj, "emitters[" + std::to_string(j) + "].parttype.");
      if (t != nullptr) ReadType(tr, *t);
      if (tr.Failed() || t == nullptr) {
        // The type is not yet in owned_types, so freeing the asset would not reach it; it has to
        // be destroyed here.
        ParticleType_Destroy(index);
      } else {
        // Recorded at once, so that if a later emitter fails, this type goes when the asset is
        // freed.
        asset->owned_types.push_back(index);
        e->particle_type = index;
      }
    } else {
      r.KindError("parttype", p, "a particle type ref or a struct");
    }
  }
  if (r.Failed()) {
    // Not placed in the list yet, so nothing else can free it.
    delete e;
    return nullptr;
  }
  return e;
}

// Reads a whole asset from one struct. The result is set only on success; each failing path
// returns after raising its error without touching it.
BUILTIN(F_ParticleAdd) {
  if (argc != 1) {
    Code_Error("%s: Illegal argument count expected 1 got %d", Name(), argc);
    return;
  }
  if (!IsStruct(&args[0])) {
    Code_Error("%s argument 0 invalid type (%s) needs to be a struct", Name(), RValue_GetKindName(&args[0]));
    return;
  }
  auto *asset = new ParticleSystemAsset;
  // Appended before anything is read, so the error path can release everything through
  // ParticleSystemAsset_Free with this index.
  const int32_t index = ParticleSystemAsset_Append(asset);
  std::string error;
  KeyReader r(&error, args[0].obj, "");
  double origin = 0;
  // origin can serve both keys because Number returns false when it wrote nothing, so the x value
  // never leaks into y.
  if (r.Number("xorigin", &origin)) asset->origin_x = Trunc(origin);
  if (r.Number("yorigin", &origin)) asset->origin_y = Trunc(origin);
  bool oldToNew = true;
  r.Bool("oldtonew", &oldToNew);
  // The switch is stored inverted: true, the default for a missing key, becomes draw order 0, and
  // false becomes 1.
  asset->draw_order = oldToNew ? 0 : 1;
  r.Bool("global_space", &asset->global_space);
  if (const RValue *list = r.Get("emitters")) {
    if (RValue_Kind(list) != VALUE_ARRAY) {
      r.KindError("emitters", list, "an array");
    } else {
      // A null array pointer is treated as an empty list.
      const int32_t n = list->arr != nullptr ? ArrayRef_Length(list->arr) : 0;
      for (int32_t j = 0; j < n && error.empty(); ++j) {
        const RValue *item = &list->arr->items[j];
        if (!IsStruct(item)) {
          char buffer[256];
          std::snprintf(buffer, sizeof buffer, "%s emitters[%d] invalid type (%s) needs to be a struct", Name(), j,
                        RValue_GetKindName(item));
          // Written directly since the wrong item is not a key of a struct; the loop ends here, so
          // no earlier message can be overwritten.
          error = buffer;
          break;
        }
        ParticleEmitter *e = ReadEmitter(&error, item->obj, j, asset);
        if (e == nullptr) break;
        const int32_t slot = ParticleEmitterAsset_Place(e);
        // The slot goes in both lists: emitters is what the asset uses, owned_emitters is what it
        // must free.
        asset->emitters.push_back(slot);
        asset->owned_emitters.push_back(slot);
      }
    }
  }
  if (!error.empty()) {
    // The entry stays, empty; what was placed and owned goes with the asset.
    ParticleSystemAsset_Free(index);
    Code_ErrorText(error.c_str());
    return;
  }
  Result_SetRef(result, kParticleAssetRefTag, index);
}

// One flag silences both kinds of error the getter can raise; the callers in this file pass false.
int32_t AssetArg(const RValue *args, bool quiet) {
  return QkGetRefChecked(args, 0, kParticleAssetRefTag, ParticleSystemAsset_Exists, quiet, quiet);
}

BUILTIN(F_ParticleDelete) {
  const int32_t index = AssetArg(args, false);
  ParticleSystemAsset_Free(index);
}

// Sorts the kinds by hand instead of using AssetArg, so that asking about a missing asset is not
// an error. A reference with another tag is false, as are undefined, unset and object values;
// other kinds are read as a plain index.
BUILTIN(F_ParticleExists) {
  const uint32_t kind = RValue_Kind(&args[0]);
  bool exists = false;
  if (kind == VALUE_REF) {
    exists = int32_t(uint64_t(args[0].i64) >> 32) == kParticleAssetRefTag &&
             ParticleSystemAsset_Exists(int32_t(uint32_t(uint64_t(args[0].i64))));
  } else if (kind != VALUE_UNDEFINED && kind != VALUE_OBJECT && kind != VALUE_UNSET) {
    exists = ParticleSystemAsset_Exists(QkGetInt32(args, 0));
  }
  Result_SetBool(result, exists);
}

void AddRef(QkObjectBase *s, const char *key, int32_t tag, int32_t index) {
  // The index passes through uint32_t so that -1 fills only the low half. Widened directly, its
  // sign bits would spread over the tag: tag 5 with index -1 must give 0x00000005FFFFFFFF.
  s->AddRefMember(key, int64_t((uint64_t(uint32_t(tag)) << 32) | uint32_t(index)), 0);
}

// Describes a type under the keys ReadType reads, plus "ind", "color_mode" and colours 4 to 6. A
// missing type gives an empty struct, and null comes back only when no struct could be made.
QkObjectBase *TypeInfo(int32_t index) {
  const ParticleType *t = ParticleType_Get(index);
  QkObjectBase *s = Struct_New();
  if (s == nullptr || t == nullptr) return s;
  AddRef(s, "ind", kParticleTypeRefTag, index);
  AddRef(s, "sprite", kRefTagSprite, t->sprite);
  s->AddRealMember("frame", t->subimage, 0);
  // The type's switches read back as numbers (1 or 0), not as bools.
  s->AddRealMember("animate", t->animate != 0 ? 1 : 0, 0);
  s->AddRealMember("stretch", t->stretch != 0 ? 1 : 0, 0);
  s->AddRealMember("random", t->random_subimage != 0 ? 1 : 0, 0);
  s->AddRealMember("shape", t->shape, 0);
  // The tables pair each key with its field, so the float members share one loop; their order is
  // the order in which members are added.
  const struct {
    const char *key;
    float value;
  } sizes[] = {{"size_xmin", t->size_min_x},    {"size_xmax", t->size_max_x},   {"size_ymin", t->size_min_y},
               {"size_ymax", t->size_max_y},    {"size_xincr", t->size_incr_x}, {"size_yincr", t->size_incr_y},
               {"size_xwiggle", t->size_wiggle_x}, {"size_ywiggle", t->size_wiggle_y}, {"xscale", t->scale_x},
               {"yscale", t->scale_y}};
  for (const auto &k : sizes) s->AddRealMember(k.key, k.value, 0);
  s->AddRealMember("life_min", t->life_min, 0);
  s->AddRealMember("life_max", t->life_max, 0);
  AddRef(s, "death_type", kParticleTypeRefTag, t->death_type);
  s->AddRealMember("death_number", t->death_number, 0);
  AddRef(s, "step_type", kParticleTypeRefTag, t->step_type);
  s->AddRealMember("step_number", t->step_number, 0);
  const struct {
    const char *key;
    float value;
  } motion[] = {{"speed_min", t->speed_min}, {"speed_max", t->speed_max}, {"speed_incr", t->speed_incr},
                {"speed_wiggle", t->speed_wiggle}, {"dir_min", t->dir_min},   {"dir_max", t->dir_max},
                {"dir_incr", t->dir_incr},     {"dir_wiggle", t->dir_wiggle}, {"grav_amount", t->gravity_amount},
                {"grav_dir", t->gravity_direction}, {"ang_min", t->ang_min}, {"ang_max", t->ang_max},
                {"ang_incr", t->ang_incr},     {"ang_wiggle", t->ang_wiggle}};
  for (const auto &k : motion) s->AddRealMember(k.key, k.value, 0);
  s->AddRealMember("ang_relative", t->ang_relative != 0 ? 1 : 0, 0);
  s->AddRealMember("color_mode", t->colour_mode, 0);
  for (int i = 0; i < 6; ++i) {
    // Going through uint32_t keeps colours positive: a stored -1 reads as 4294967295, which
    // ReadType turns back into the same bits.
    s->AddRealMember(("color" + std::to_string(i + 1)).c_str(), double(uint32_t(t->colour_params[i])), 0);
  }
  s->AddRealMember("alpha1", t->alpha_start, 0);
  s->AddRealMember("alpha2", t->alpha_middle, 0);
  s->AddRealMember("alpha3", t->alpha_end, 0);
  s->AddRealMember("additive", t->additive != 0 ? 1 : 0, 0);
  return s;
}

// position is the emitter's place in the list being described and becomes its "ind". instance
// selects the rule for a live system's emitters below.
QkObjectBase *EmitterInfo(const ParticleEmitter &e, int32_t position, bool instance) {
  QkObjectBase *s = Struct_New();
  if (s == nullptr) return nullptr;
  AddRef(s, "ind", kParticleEmitterRefTag, position);
  s->AddStringMember("name", e.name.c_str(), 0);
  s->AddRealMember("mode", e.mode, 0);
  s->AddRealMember("number", e.number, 0);
  s->AddBoolMember("relative", e.relative, 0);
  s->AddRealMember("delay_min", e.delay_min, 0);
  s->AddRealMember("delay_max", e.delay_max, 0);
  s->AddRealMember("delay_unit", e.delay_unit, 0);
  s->AddRealMember("interval_min", e.interval_min, 0);
  s->AddRealMember("interval_max", e.interval_max, 0);
  s->AddRealMember("interval_unit", e.interval_unit, 0);
  s->AddRealMember("xmin", e.xmin, 0);
  s->AddRealMember("xmax", e.xmax, 0);
  s->AddRealMember("ymin", e.ymin, 0);
  s->AddRealMember("ymax", e.ymax, 0);
  s->AddRealMember("distribution", e.distribution, 0);
  s->AddRealMember("shape", e.shape, 0);
  s->AddBoolMember("enabled", e.enabled, 0);
  // A live emitter with number 0 shows no type even if it has one, while an asset's emitter with
  // number 0 still shows it. A type that no longer exists reads as undefined in both cases.
  const bool none = (instance && e.number == 0) || !ParticleType_Exists(e.particle_type);
  if (none) {
    RValue undefined;
    RValue_SetUndefined(&undefined);
    s->AddValueMember("parttype", &undefined, 0);
  } else if (QkObjectBase *t = TypeInfo(e.particle_type)) {
    s->AddObjectMember("parttype", t, 0);
  }
  return s;
}

// Callers leave null emitters out of the list beforehand, so the pointers can be dereferenced here
// and the positions run without gaps.
void AddEmitters(QkObjectBase *s, const std::vector<const ParticleEmitter *> &emitters, bool instance) {
  RValue list;
  RValue_SetReal(&list, 0);
  ArrayRef *a = Array_NewValue(&list, int32_t(emitters.size()));
  // A failed array allocation skips the loop; an emitter struct that could not be made leaves its
  // place as the array was created.
  for (size_t i = 0; a != nullptr && i < emitters.size(); ++i) {
    RValue item;
    item.obj = EmitterInfo(*emitters[i], int32_t(i), instance);
    item.flags = 0;
    item.kind = VALUE_OBJECT;
    if (item.obj != nullptr) ArrayRef_StoreCopy(a, int32_t(i), &item);
  }
  s->AddValueMember("emitters", &list, 0);
  // Releases the local hold on the array, once the struct has been given it.
  RValue_Free(&list);
}

void AssetInfo(RValue &result, const ParticleSystemAsset &a) {
  QkObjectBase *s = Struct_New();
  if (s == nullptr) return;
  s->AddStringMember("name", a.hasName ? a.nameText.c_str() : "", 0);
  s->AddRealMember("xorigin", a.origin_x, 0);
  s->AddRealMember("yorigin", a.origin_y, 0);
  // An asset has no position in a room; the keys are still written so both kinds of info share
  // them.
  s->AddRealMember("xdraw", 0, 0);
  s->AddRealMember("ydraw", 0, 0);
  s->AddBoolMember("oldtonew", a.draw_order == 0, 0);
  s->AddBoolMember("global_space", a.global_space, 0);
  // In the order a fresh instance makes them: the last first.
  std::vector<const ParticleEmitter *> emitters;
  // The test runs before the decrement, so an unsigned i visits the last index down to 0 and then
  // stops. Slots 4, 7, 9 are listed as 9, 7, 4 with "ind" 0, 1, 2; a slot with no emitter is
  // skipped.
  for (size_t i = a.emitters.size(); i-- > 0;) {
    if (const ParticleEmitter *e = ParticleEmitterAsset_Get(a.emitters[i])) emitters.push_back(e);
  }
  AddEmitters(s, emitters, false);
  Result_SetObject(result, s);
}

// Like AssetInfo but with the system's current values, plus its angle and colour. Only the name
// comes from the asset, and it is empty when the system has no asset or the asset has no name.
void InstanceInfo(RValue &result, const ParticleSystemInstance &p) {
  QkObjectBase *s = Struct_New();
  if (s == nullptr) return;
  const ParticleSystemAsset *asset = ParticleSystemAsset_Get(p.asset_index);
  s->AddStringMember("name", asset != nullptr && asset->hasName ? asset->nameText.c_str() : "", 0);
  s->AddRealMember("xorigin", p.origin_x, 0);
  s->AddRealMember("yorigin", p.origin_y, 0);
  s->AddRealMember("xdraw", p.x, 0);
  s->AddRealMember("ydraw", p.y, 0);
  s->AddBoolMember("oldtonew", p.old_to_new, 0);
  s->AddBoolMember("global_space", p.global_space, 0);
  s->AddRealMember("angle", p.angle, 0);
  s->AddRealMember("color", double(uint32_t(p.colour)), 0);
  std::vector<const ParticleEmitter *> emitters;
  for (const ParticleEmitter *e : p.emitters) {
    if (e != nullptr) emitters.push_back(e);
  }
  AddEmitters(s, emitters, true);
  Result_SetObject(result, s);
}

bool SystemExists(int32_t handle) { return ParticleSystem_Exists(handle); }

BUILTIN(F_ParticleGetInfo) {
  // Only a reference tagged as a particle system is looked up as a live system; all other
  // arguments, plain numbers included, go to the asset lookup and get its errors.
  if (RValue_Kind(&args[0]) == VALUE_REF && int32_t(uint64_t(args[0].i64) >> 32) == kParticleSystemRefTag) {
    const int32_t h = QkGetRefChecked(args, 0, kParticleSystemRefTag, SystemExists, false, false);
    // If no system is found, the result is left as it was.
    if (const ParticleSystemInstance *p = ParticleSystem_Get(h)) InstanceInfo(result, *p);
    return;
  }
  if (const ParticleSystemAsset *a = ParticleSystemAsset_Get(AssetArg(args, false))) AssetInfo(result, *a);
}

const BuiltinRow kRows[] = {
    {"particle_add", F_ParticleAdd, 1},
    {"particle_delete", F_ParticleDelete, 1},
    {"particle_exists", F_ParticleExists, 1},
    {"particle_get_info", F_ParticleGetInfo, 1},
};

}  // namespace

// Outside the unnamed namespace because the table holding its row is in the system builtins.
void F_PartSystemGetInfo(RValue &result, CInstance *, CInstance *, int, RValue *args) {
  const int32_t h = QkGetRefChecked(args, 0, kParticleSystemRefTag, SystemExists, false, false);
  if (const ParticleSystemInstance *p = ParticleSystem_Get(h)) InstanceInfo(result, *p);
}

BuiltinGroup ParticleAsset_Builtins() { return BuiltinGroup_Of(kRows); }
