#include "runtime/gfx/effect_description.h"

#include <json-c/json.h>

#include <cmath>
#include <cstring>
#include <string>

#include "runtime/gfx/effect_instance.h"
#include "runtime/platform/chunk_reader.h"
#include "runtime/platform/console.h"
#include "runtime/script/code_error.h"

namespace {

const char* Text(json_object* object, const char* key) {
  json_object* v = nullptr;
  if (!json_object_object_get_ex(object, key, &v) || !json_object_is_type(v, json_type_string)) return nullptr;
  return json_object_get_string(v);
}

json_object* Member(json_object* object, const char* key) {
  json_object* v = nullptr;
  return json_object_object_get_ex(object, key, &v) ? v : nullptr;
}

int32_t Int(json_object* object, const char* key) {
  json_object* v = Member(object, key);
  if (v == nullptr) return 0;
  const double d = json_object_get_double(v);
  return std::isfinite(d) && std::fabs(d) < 2147483648.0 ? int32_t(d) : 0;
}

int32_t ParamType(const char* text) {
  if (text == nullptr) return -1;
  if (std::strcmp(text, "float") == 0) return EFFECT_PARAM_FLOAT;
  if (std::strcmp(text, "int") == 0) return EFFECT_PARAM_INT;
  if (std::strcmp(text, "bool") == 0) return EFFECT_PARAM_BOOL;
  if (std::strcmp(text, "sampler") == 0) return EFFECT_PARAM_SAMPLER;
  return -1;
}

// Sampler defaults name a sprite; the others are numbers (booleans as 0 or 1).
void ReadDefault(EffectParamDesc* p, json_object* value, size_t index) {
  if (p->type == EFFECT_PARAM_SAMPLER) {
    if (index == 0 && json_object_is_type(value, json_type_string)) p->sampler = json_object_get_string(value);
    return;
  }
  if (index < p->defaults.size()) {
    p->defaults[index] = json_object_is_type(value, json_type_boolean) ? (json_object_get_boolean(value) ? 1 : 0)
                                                                        : json_object_get_double(value);
  }
}

bool ReadParameter(EffectParamDesc* p, json_object* object) {
  p->type = ParamType(Text(object, "type"));
  if (p->type < 0) return false;
  const char* name = Text(object, "name");
  p->name = name != nullptr ? name : "";
  json_object* modulation = Member(object, "convertValueToTimeModulated");
  p->timeModulation = modulation != nullptr ? float(json_object_get_double(modulation)) : 0.0f;
  const int32_t elements = Int(object, "elements");
  const int32_t arraySize = Int(object, "arraysize");
  const int64_t n = int64_t(elements) * (arraySize > 0 ? arraySize : 1);
  // A size no shader takes is a damaged description: keep one value.
  p->elements = n > 0 && n <= 4096 ? int32_t(n) : 1;
  p->defaults.assign(size_t(p->elements), 0.0);
  json_object* defaults = Member(object, "defaults");
  if (defaults == nullptr || !json_object_is_type(defaults, json_type_array)) {
    json_object* single = Member(object, "default");
    if (single != nullptr && json_object_is_type(single, json_type_array)) {
      defaults = single;
    } else if (defaults == nullptr) {
      defaults = single;
    }
  }
  if (defaults != nullptr && json_object_is_type(defaults, json_type_array)) {
    const size_t length = json_object_array_length(defaults);
    for (size_t i = 0; i < length && i < size_t(p->elements); ++i) {
      ReadDefault(p, json_object_array_get_idx(defaults, i), i);
    }
  } else if (defaults != nullptr && elements == 1 && arraySize == 0) {
    ReadDefault(p, defaults, 0);
  }
  if (p->type == EFFECT_PARAM_SAMPLER) {
    if (const char* options = Text(object, "options")) {
      std::string all(options);
      size_t start = 0;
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
  return true;
}

}  // namespace

bool EffectDescription_Parse(EffectDescription* d, const char* json) {
  json_object* root = json != nullptr ? json_tokener_parse(json) : nullptr;
  if (root == nullptr) {
    Code_Error("JSON parse error");
    return false;
  }
  if (!json_object_is_type(root, json_type_object)) {
    d->kind = EFFECT_KIND_UNKNOWN;
    json_object_put(root);
    return true;
  }
  const char* name = Text(root, "name");
  const std::string own = name != nullptr ? name : "";
  const char* type = Text(root, "type");
  if (type != nullptr && std::strcmp(type, "filter") == 0) {
    d->kind = EFFECT_KIND_FILTER;
    d->shaderName = own + "_shader";
  } else if (type != nullptr && std::strcmp(type, "effect") == 0) {
    d->kind = EFFECT_KIND_EFFECT;
    const char* script = Text(root, "scriptname");
    d->scriptName = script != nullptr ? script : "";
  } else {
    d->kind = EFFECT_KIND_UNKNOWN;
    d->shaderName = own + "_shader";
  }
  json_object* params = Member(root, "parameters");
  if (params != nullptr && json_object_is_type(params, json_type_array)) {
    const size_t length = json_object_array_length(params);
    for (size_t i = 0; i < length; ++i) {
      json_object* element = json_object_array_get_idx(params, i);
      if (!json_object_is_type(element, json_type_object)) {
        g_Console->Output("Malformed parameter in filter/effect %s\n", own.c_str());
        continue;
      }
      EffectParamDesc p;
      if (ReadParameter(&p, element)) d->params.push_back(std::move(p));
    }
  }
  json_object_put(root);
  return true;
}

bool FEDS_Load(const uint8_t* chunk, uint32_t length, const uint8_t* block, size_t blockSize) {
  ChunkReader r{block, blockSize, chunk, length, "FEDS"};
  const uint32_t count = r.TableCount(4, 4);
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = r.U32(8 + 4ull * i);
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
    if (!EffectDescription_Parse(&d, json)) continue;
    d.name = name;
    EffectDescription_Register(d);
  }
  if (r.damaged) g_Console->Output("FEDS: damaged entries skipped\n");
  return true;
}
