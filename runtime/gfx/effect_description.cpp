/*
 * Turns effect descriptions written as JSON into EffectDescription records and stores them under
 * their chunk names. FEDS_Load walks the chunk's offset table and hands each JSON text to
 * EffectDescription_Parse, which converts it to a runtime value, reads the top-level fields and
 * gives each parameter object to ReadParameter. There the type and sizes are read before the
 * values, because ReadBlock sizes its blocks from them. The helpers return pointers into the
 * converted value, so it is freed only after the last parameter has been copied out.
 */
#include "runtime/gfx/effect_description.h"

#include <json-c/json.h>

#include <cstring>
#include <string>

#include "runtime/gfx/effect_instance.h"
#include "runtime/io/json_convert.h"
#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/console.h"
#include "runtime/script/arguments.h"
#include "runtime/script/code_error.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/rvalue.h"

namespace {

// A count of values no shader takes: such a parameter is read as having none.
constexpr int64_t kMaxValues = 65536;

// An unset member counts as missing, so callers need only test for null. The pointer leads into
// the object and is good only while the object lives.
const RValue* Member(QkObjectBase* object, const char* key) {
  const RValue* v = object->FindMember(key);
  return v != nullptr && !RValue_IsUnset(v) ? v : nullptr;
}

std::string Text(QkObjectBase* object, const char* key) {
  const RValue* v = Member(object, key);
  const char* text = v != nullptr ? QkGetString(v, 0) : nullptr;
  return text != nullptr ? text : "";
}

QkObjectBase* StructOf(const RValue* v) {
  return v != nullptr && RValue_Kind(v) == VALUE_OBJECT ? v->obj : nullptr;
}

// The match is exact and case-sensitive: "Float" gives EFFECT_PARAM_UNKNOWN, for which ReadBlock
// makes an empty block.
int32_t ParamType(const std::string& text) {
  if (text == "float") return EFFECT_PARAM_FLOAT;
  if (text == "int") return EFFECT_PARAM_INT;
  if (text == "bool") return EFFECT_PARAM_BOOL;
  if (text == "sampler") return EFFECT_PARAM_SAMPLER;
  return EFFECT_PARAM_UNKNOWN;
}

// One value of the parameter's type into the block at i; limits (`numbersOnly`)
// take float and int values only.
void Store(EffectValueBlock* block, int32_t type, size_t i, const RValue* v, bool numbersOnly) {
  // Values skipped by numbersOnly keep the 0 or "" that ReadBlock filled in beforehand; i must be
  // below the block's filled size.
  switch (type) {
    case EFFECT_PARAM_FLOAT: block->numbers[i] = QkGetFloat(v, 0); break;
    case EFFECT_PARAM_INT: block->numbers[i] = QkGetInt32(v, 0); break;
    case EFFECT_PARAM_BOOL:
      if (!numbersOnly) block->numbers[i] = QkGetBool(v, 0) ? 1 : 0;
      break;
    case EFFECT_PARAM_SAMPLER:
      if (!numbersOnly) block->sprites[i] = QkGetString(v, 0);
      break;
    default: break;
  }
}

// A block of the parameter's values from `array` (up to its count), or from one
// value when the parameter is a single component.
bool ReadBlock(const EffectParamDesc& p, const RValue* array, const RValue* single, bool numbersOnly,
               EffectValueBlock* block) {
  const size_t n = p.type == EFFECT_PARAM_UNKNOWN ? 0 : size_t(p.Count());
  // A lone value serves only elements 1 with arraySize 0. With elements 4, a plain "default": 1 is
  // refused and the parameter counts as having no defaults.
  if (array == nullptr && (single == nullptr || p.elements != 1 || p.arraySize != 0)) return false;
  if (p.type == EFFECT_PARAM_SAMPLER) {
    // Filling to the full count first lets a short array work: for 4 floats, [1, 2] gives 1, 2, 0,
    // 0. Items beyond n are ignored by the loop below.
    block->sprites.assign(n, "");
  } else {
    block->numbers.assign(n, 0.0);
  }
  if (array != nullptr) {
    const ArrayRef* items = array->arr;
    const size_t length = items != nullptr ? size_t(items->length) : 0;
    for (size_t i = 0; i < length && i < n; ++i) Store(block, p.type, i, &items->items[i], numbersOnly);
  } else if (n > 0) {
    Store(block, p.type, 0, single, numbersOnly);
  }
  // An empty array also ends here, so it counts as given and means all zeros or empty names.
  return true;
}

const RValue* ArrayMember(QkObjectBase* object, const char* key) {
  const RValue* v = Member(object, key);
  return v != nullptr && RValue_Kind(v) == VALUE_ARRAY ? v : nullptr;
}

void ReadParameter(EffectParamDesc* p, QkObjectBase* object) {
  p->name = Text(object, "name");
  p->displayName = Text(object, "displayname");
  const RValue* modulation = Member(object, "convertValueToTimeModulated");
  p->timeModulation = modulation != nullptr ? QkGetFloat(modulation, 0) : 0.0f;
  p->type = ParamType(Text(object, "type"));
  const RValue* elements = Member(object, "elements");
  const RValue* arraySize = Member(object, "arraysize");
  p->elements = elements != nullptr ? QkGetInt32(elements, 0) : 0;
  p->arraySize = arraySize != nullptr ? QkGetInt32(arraySize, 0) : 0;
  // Multiplied in 64 bits: 65536 x 65536 would not fit 32 bits and could pass as a small count.
  // Beyond the limit both sizes are zeroed, which also makes ReadBlock refuse a lone value.
  const int64_t n = int64_t(p->elements) * (p->arraySize != 0 ? p->arraySize : 1);
  if (n < 0 || n > kMaxValues) p->elements = p->arraySize = 0;

  // Defaults: an array under "defaults", else under "default"; a single value
  // under "default", else under "defaults".
  const RValue* defaults = ArrayMember(object, "defaults");
  if (defaults == nullptr) defaults = ArrayMember(object, "default");
  const RValue* single = Member(object, "default");
  if (single == nullptr) single = Member(object, "defaults");
  p->hasDefaults = ReadBlock(*p, defaults, single, false, &p->defaults);
  // The same key is passed twice: ArrayMember yields null unless "min" is an array, and then the
  // plain member is tried as a lone value.
  p->hasMin = ReadBlock(*p, ArrayMember(object, "min"), Member(object, "min"), true, &p->min);
  p->hasMax = ReadBlock(*p, ArrayMember(object, "max"), Member(object, "max"), true, &p->max);

  if (p->type == EFFECT_PARAM_SAMPLER) {
    const std::string all = Text(object, "options");
    size_t start = 0;
    // Splits at '|' and compares whole words. For "repeat|filter" the first bar is at 6, giving
    // "repeat", then start is 7, no bar follows, and the rest, "filter", ends the loop. Unknown
    // words are ignored.
    while (start <= all.size()) {
      const size_t bar = all.find('|', start);
      const std::string word = all.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
      if (word == "repeat") p->repeat = true;
      if (word == "filter") p->filter = true;
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
  }
}

}  // namespace

int32_t EffectParamDesc::Count() const {
  // Checks the range again, so the cast cannot truncate whatever the fields hold: 4 elements x 3
  // entries give 12, a product outside 0..65536 gives 0.
  const int64_t n = int64_t(elements) * (arraySize != 0 ? arraySize : 1);
  return n >= 0 && n <= kMaxValues ? int32_t(n) : 0;
}

bool EffectDescription_Parse(EffectDescription* d, const char* json) {
  json_object* root = json != nullptr ? json_tokener_parse(json) : nullptr;
  if (root == nullptr) {
    Code_Error("JSON parse error");
    return false;
  }
  RValue value;
  RValue_SetUndefined(&value);
  Json_ToRValue(&value, nullptr, root);
  json_object_put(root);
  QkObjectBase* object = StructOf(&value);
  // Still a success, so FEDS_Load registers the empty description; its kind stays unknown and
  // EffectsManager_CreateEffect returns null for it.
  if (object == nullptr) {
    RValue_Free(&value);
    return true;
  }
  d->name = Text(object, "name");
  d->displayName = Text(object, "displayname");
  const std::string type = Text(object, "type");
  if (type == "effect") {
    d->kind = EFFECT_KIND_EFFECT;
    d->scriptName = Text(object, "scriptname");
  } else {
    d->kind = type == "filter" ? EFFECT_KIND_FILTER : EFFECT_KIND_UNKNOWN;
    // Built from the JSON "name", not from the chunk name: "blur" gives "blur_shader". A type that
    // is neither word gets a shader name too, but its kind keeps it from being used.
    d->shaderName = d->name + "_shader";
  }
  if (const RValue* params = ArrayMember(object, "parameters")) {
    const ArrayRef* items = params->arr;
    for (int32_t i = 0; items != nullptr && i < items->length; ++i) {
      QkObjectBase* element = StructOf(&items->items[i]);
      if (element == nullptr) {
        g_Console->Output("Malformed parameter in filter/effect %s\n", d->name.c_str());
        continue;
      }
      EffectParamDesc p;
      ReadParameter(&p, element);
      d->params.push_back(std::move(p));
    }
  }
  // Everything kept in d is a copy in strings and vectors, so nothing there refers to the value
  // freed here.
  RValue_Free(&value);
  return true;
}

bool FEDS_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize) {
  ChunkReader r{block, blockSize, chunk, length, "FEDS"};
  const uint32_t count = r.TableCount(4, 4);
  for (uint32_t i = 0; i < count; ++i) {
    // Entry offsets start at byte 8, after two 4-byte words: entry 0 is read at 8, entry 3 at 20.
    // The 64-bit factor keeps a large index from wrapping.
    const uint32_t at = r.U32(8 + 4ull * i);
    // An entry is 8 bytes, the name's offset and then the text's, so this check must come before
    // both direct reads below.
    if (!r.RecordInBlock(at, 8)) {
      r.damaged = true;
      continue;
    }
    const char* name = GameData_TextAt(block, blockSize, chunk_le::U32(block, at));
    const char* json = GameData_TextAt(block, blockSize, chunk_le::U32(block, at + 4));
    if (name == nullptr || json == nullptr) {
      r.damaged = true;
      continue;
    }
    EffectDescription d;
    // Text that does not parse drops only this entry and does not count as damage, so it does not
    // cause the console line at the end.
    if (!EffectDescription_Parse(&d, json)) continue;
    EffectDescription_Register(name, d);
  }
  if (r.damaged) g_Console->Output("FEDS: damaged entries skipped\n");
  return true;
}
