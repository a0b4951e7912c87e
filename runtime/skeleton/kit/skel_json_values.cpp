/*
 * Parses JSON text and gives the skeleton readers typed, checked access to its values.
 * JsonParseText makes the tree, and the JsonReadContext methods then fetch one key at a time. A
 * missing or null value gives the fallback or an empty result, except in RequiredString, and a
 * wrong type is an error. Fail writes the message and returns false, so callers can return its
 * result directly.
 */
#include "runtime/skeleton/kit/skel_json_values.h"

#include <climits>
#include <cmath>

namespace skel {

namespace {

// Nesting of a skeleton file stays well under this; deeper text is refused
// before it can cost stack.
constexpr int kJsonDepth = 32;

// The type is checked first because json_object_get_double would also convert strings. json-c can
// parse NaN and Infinity, hence the finite test.
bool NumberValue(json_object* v, double* out) {
  if (!json_object_is_type(v, json_type_double) && !json_object_is_type(v, json_type_int)) return false;
  *out = json_object_get_double(v);
  return std::isfinite(*out);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

json_object* JsonParseText(const char* text, size_t length, std::string* error) {
  // json_tokener_parse_ex takes an int length, so longer text is refused before the cast.
  if (text == nullptr || length > static_cast<size_t>(INT_MAX)) {
    *error = "skeleton text missing or too long";
    return nullptr;
  }
  json_tokener* tok = json_tokener_new_ex(kJsonDepth);
  if (tok == nullptr) {
    *error = "out of memory reading skeleton text";
    return nullptr;
  }
  json_object* root = json_tokener_parse_ex(tok, text, static_cast<int>(length));
  // The error and the end offset have to be read before the tokener is freed.
  const json_tokener_error jerr = json_tokener_get_error(tok);
  size_t end = json_tokener_get_parse_end(tok);
  json_tokener_free(tok);
  // The text null also ends here, since json-c represents it by a null pointer.
  if (root == nullptr || jerr != json_tokener_success) {
    json_object_put(root);
    *error = std::string("skeleton text is not JSON: ") +
             (jerr == json_tokener_continue ? "unexpected end of text" : json_tokener_error_desc(jerr));
    return nullptr;
  }
  while (end < length && (text[end] == ' ' || text[end] == '\t' || text[end] == '\r' || text[end] == '\n')) ++end;
  if (end < length) {
    json_object_put(root);
    *error = "skeleton text has data after its end";
    return nullptr;
  }
  // The caller owns this reference and releases it with json_object_put.
  return root;
}

// Puts the places in front, giving for example: bone "hip": name used twice. A later call replaces
// the message, so callers stop at the first failure.
bool JsonReadContext::Fail(const std::string& what) {
  std::string message;
  for (const std::string& p : places) message += p + ": ";
  *m_error = message + what;
  return false;
}

// A null pointer fails too, because json-c treats it as the null type.
bool JsonReadContext::IsObject(json_object* o) {
  return json_object_is_type(o, json_type_object) ? true : Fail("expected an object");
}

// A missing or null array succeeds with *out null, so callers test the pointer before use.
bool JsonReadContext::Array(json_object* o, const char* key, json_object** out) {
  *out = nullptr;
  json_object* v = nullptr;
  if (!json_object_object_get_ex(o, key, &v) || v == nullptr) return true;
  if (!json_object_is_type(v, json_type_array)) return Fail(std::string("\"") + key + "\" must be an array");
  *out = v;
  return true;
}

bool JsonReadContext::String(json_object* o, const char* key, const std::string& fallback, std::string* out) {
  json_object* v = nullptr;
  if (!json_object_object_get_ex(o, key, &v) || v == nullptr) {
    *out = fallback;
    return true;
  }
  if (!json_object_is_type(v, json_type_string)) return Fail(std::string("\"") + key + "\" must be a string");
  out->assign(json_object_get_string(v), static_cast<size_t>(json_object_get_string_len(v)));
  return true;
}

bool JsonReadContext::RequiredString(json_object* o, const char* key, std::string* out) {
  json_object* v = nullptr;
  if (!json_object_object_get_ex(o, key, &v) || v == nullptr) return Fail(std::string("\"") + key + "\" missing");
  return String(o, key, "", out);
}

bool JsonReadContext::Float(json_object* o, const char* key, float fallback, float* out) {
  json_object* v = nullptr;
  if (!json_object_object_get_ex(o, key, &v) || v == nullptr) {
    *out = fallback;
    return true;
  }
  double d = 0;
  // The limit lies below the largest float, about 3.4e38, so the cast stays in range.
  if (!NumberValue(v, &d) || std::fabs(d) > 3.0e38) return Fail(std::string("\"") + key + "\" must be a number");
  *out = static_cast<float>(d);
  return true;
}

bool JsonReadContext::Int(json_object* o, const char* key, int fallback, int* out) {
  json_object* v = nullptr;
  if (!json_object_object_get_ex(o, key, &v) || v == nullptr) {
    *out = fallback;
    return true;
  }
  double d = 0;
  // 2.0 passes as an integer and 2.5 fails. The range is tested because casting a double that does
  // not fit an int is undefined.
  if (!NumberValue(v, &d) || d != std::floor(d) || d < INT_MIN || d > INT_MAX) {
    return Fail(std::string("\"") + key + "\" must be an integer");
  }
  *out = static_cast<int>(d);
  return true;
}

// A missing or empty colour leaves *out untouched, so the caller's value is the default. Six
// digits give alpha 1: ff8000 becomes 1, 0.502, 0, 1.
bool JsonReadContext::ColorField(json_object* o, const char* key, Color* out) {
  std::string hex;
  if (!String(o, key, "", &hex)) return false;
  if (hex.empty()) return true;
  if (hex.size() != 6 && hex.size() != 8) return Fail(std::string("\"") + key + "\" must be RRGGBB or RRGGBBAA");
  float channels[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return Fail(std::string("\"") + key + "\" is not hexadecimal");
    channels[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  *out = Color{channels[0], channels[1], channels[2], channels[3]};
  return true;
}

// A missing array and an empty one both give an empty vector, so callers check the size they need.
bool JsonReadContext::FloatArray(json_object* o, const char* key, std::vector<float>* out) {
  out->clear();
  json_object* a = nullptr;
  if (!Array(o, key, &a)) return false;
  if (a == nullptr) return true;
  const size_t n = json_object_array_length(a);
  out->reserve(n);
  for (size_t i = 0; i < n; ++i) {
    double d = 0;
    if (!NumberValue(json_object_array_get_idx(a, i), &d) || std::fabs(d) > 3.0e38) {
      return Fail(std::string("\"") + key + "\" must hold numbers only");
    }
    out->push_back(static_cast<float>(d));
  }
  return true;
}

}  // namespace skel
