// Small scope holders shared by the JSON conversions: each releases what it
// holds when a script error raised by a replacer or reviver unwinds through it.
#pragma once

#include <json-c/json.h>

#include "runtime/data/ds_event_maps.h"
#include "runtime/value/held_values.h"
#include "runtime/value/rvalue.h"

// Owns a json-c value until it is handed on.
class JsonOwner {
 public:
  explicit JsonOwner(json_object* object) : m_object(object) {}
  ~JsonOwner() { json_object_put(m_object); }
  JsonOwner(const JsonOwner&) = delete;
  JsonOwner& operator=(const JsonOwner&) = delete;
  json_object* get() const { return m_object; }
  json_object* release() {
    json_object* object = m_object;
    m_object = nullptr;
    return object;
  }

 private:
  json_object* m_object;
};

