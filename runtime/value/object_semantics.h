// The name-based object protocol beside the fast by-id variable access: three
// property hooks per object (get own, delete, define own), lookups along the
// prototype chain, data properties with attribute flags (0x1 enumerable,
// 0x2 configurable, 0x4 writable) and accessor properties (a struct holding an
// accessor pair, object kind 2). On top of it the conversions to a primitive, a
// number and a string, and the JSON form of a struct.
//
// Conversions write out (its old value is not released) and answer
// 0 success, 1 failure (nothing written), 2 a script exception is unwinding
// through the interpreter.
#pragma once

#include <cstdint>

#include "runtime/value/qk_object.h"
#include "runtime/value/rvalue.h"

struct json_object;

// Results of a definition: defined, or refused (2 with throw set, else 0).
enum : int32_t {
  PROPERTY_REFUSED = 0,
  PROPERTY_DEFINED = 1,
  PROPERTY_REFUSED_THROW = 2,
};

// Conversion hints.
enum : int32_t {
  HINT_NUMBER = 0,
  HINT_STRING = 1,
};

// Attribute flags of a member a script writes without saying otherwise.
constexpr uint32_t MEMBER_DEFAULT_FLAGS = MEMBER_ENUMERABLE | MEMBER_CONFIGURABLE | MEMBER_WRITABLE;

// Default hooks of plain structs. The get-own hook gives a plain copy of the
// slot's 16 bytes (no reference taken) or unset.
void Struct_GetOwnPropertyHook(QkObjectBase* object, RValue* out, const char* name);
void Struct_DeletePropertyHook(QkObjectBase* object, RValue* out, const char* name, bool strict);
void Struct_DefineOwnPropertyHook(QkObjectBase* object, const char* name, RValue* descriptor, bool throwOnRefuse);
// The define hook's rules with their answer.
int32_t Struct_DefineOwnProperty(QkObjectBase* object, const char* name, const RValue* descriptor,
                                 bool throwOnRefuse);

// Whether a property value is an accessor property.
bool Property_IsAccessor(const RValue* property);

// The own property through the nearest hook (object, then its prototypes);
// unset when no object on the chain has a hook.
void JS_GetOwnProperty(QkObjectBase* object, RValue* out, const char* name);
// Defines through the nearest define hook (the default one when none).
void JS_DefineOwnProperty(QkObjectBase* object, const char* name, RValue* descriptor, bool throwOnRefuse);
// The property found on the object or its prototype chain, or unset.
void QkObjectBase_GetProperty(QkObjectBase* object, RValue* out, const char* name);
bool QkObjectBase_HasProperty(QkObjectBase* object, const char* name);
// As QkObjectBase_GetProperty, but an accessor property gives its getter's
// result (undefined without a getter). out holds a counted copy.
void JS_Get(QkObjectBase* object, RValue* out, const char* name);
// Assignment by the model's rules (writable, setter, extensible).
void JS_Put(QkObjectBase* object, const RValue* value, const char* name, bool throwOnRefuse);

// Conversions.
int32_t F_JS_ToPrimitive(RValue* out, const RValue* value, int32_t hint);
int32_t JS_Object_DefaultValue(QkObjectBase* object, RValue* out, int32_t hint);
int32_t JS_ToNumber(RValue* out, const RValue* value, bool forceInt64);
int32_t JS_ToString(RValue* out, const RValue* value);
// Whether the code point is white space for text-to-number conversion.
bool JS_IsWhiteSpace(uint32_t codePoint);
// Whether the double's exponent bits are all ones (infinity or NaN).
bool Double_ExponentAllOnes(double value);

// A new JSON object with the object's members (own members only for structs
// and instances; other kinds add their prototype chain's). Null for null.
json_object* Struct_ToJson(QkObjectBase* object);
// The JSON form of one value (structs through Struct_ToJson).
json_object* Json_ValueFromRValue(const RValue* value);
