// Checked field reading for the skeleton JSON reader: every getter accepts a
// missing key (taking the default) or a value of the right type, and fails with
// a message naming where in the file it was ("bone \"arm\": ...") otherwise.
#pragma once

#include <json-c/json.h>

#include <string>
#include <vector>

#include "runtime/skeleton/kit/skel_data.h"

namespace skel {

// No drawable mesh comes near this; a larger count is damaged data.
constexpr int kMaxJsonVertices = 65535;

// Parses the whole text (trailing white space allowed); null with *error set.
json_object* JsonParseText(const char* text, size_t length, std::string* error);

class JsonReadContext {
 public:
  explicit JsonReadContext(std::string* error) : m_error(error) {}

  bool Fail(const std::string& what);
  bool IsObject(json_object* o);
  bool Array(json_object* o, const char* key, json_object** out);
  bool String(json_object* o, const char* key, const std::string& fallback, std::string* out);
  bool RequiredString(json_object* o, const char* key, std::string* out);
  bool Float(json_object* o, const char* key, float fallback, float* out);
  bool Int(json_object* o, const char* key, int fallback, int* out);
  bool ColorField(json_object* o, const char* key, Color* out);  // "RRGGBBAA" or "RRGGBB"
  bool FloatArray(json_object* o, const char* key, std::vector<float>* out);

  std::vector<std::string> places;

 private:
  std::string* m_error;
};

// Names the part of the file being read for the length of a scope.
class JsonPlace {
 public:
  JsonPlace(JsonReadContext& cx, std::string place) : m_cx(cx) { m_cx.places.push_back(std::move(place)); }
  ~JsonPlace() { m_cx.places.pop_back(); }
  JsonPlace(const JsonPlace&) = delete;
  JsonPlace& operator=(const JsonPlace&) = delete;
  void Rename(std::string place) { m_cx.places.back() = std::move(place); }

 private:
  JsonReadContext& m_cx;
};

}  // namespace skel
