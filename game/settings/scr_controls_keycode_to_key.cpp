// scr_controls_keycode_to_key: the short lower-case name the options menu shows
// for a key code.
#include <string>

#include "game/kwl/kwl.h"

using namespace kwl;

namespace {

// Each row pairs a code with a string literal, so the name pointer stays valid for the whole run.
struct KeyName {
  int code;
  const char* name;
};
// Compared in this order; the first equal code names the key.
const KeyName kNames[] = {
    {-1, "???"},       {8, "backspace"}, {9, "tab"},       {13, "enter"},   {32, "space"},    {16, "shift"},
    {17, "ctrl"},      {18, "alt"},      {160, "lshift"},  {162, "lctrl"},  {164, "lalt"},    {161, "rshift"},
    {163, "rctrl"},    {165, "ralt"},    {19, "pause"},    {20, "capslock"}, {27, "esc"},     {34, "pdown"},
    {33, "pup"},       {35, "end"},      {36, "home"},     {37, "left"},    {38, "up"},       {39, "right"},
    {40, "down"},      {45, "insert"},   {46, "delete"},   {96, "num 0"},   {97, "num 1"},    {98, "num 2"},
    {99, "num 3"},     {100, "num 4"},   {101, "num 5"},   {102, "num 6"},  {103, "num 7"},   {104, "num 8"},
    {105, "num 9"},    {112, "f1"},      {113, "f2"},      {114, "f3"},     {115, "f4"},      {116, "f5"},
    {117, "f6"},       {118, "f7"},      {119, "f8"},      {120, "f9"},     {121, "f10"},     {122, "f11"},
    {123, "f12"},
};

// Frees what the result slot held before filling it; in the reverse order the free would destroy
// the value just stored.
void Return(RValue* result, const Value& value) {
  RValue_Free(result);
  RValue_CopyNew(result, &value);
}

}  // namespace

// Scans the table first and falls back to the code's own character, so 37 gives "left" rather than
// "%".
RValue* kwl_Script_scr_controls_keycode_to_key(CInstance* self, CInstance* other, RValue* result, int argc,
                                                RValue** args) {
  Frame frame(__func__, self, other);
  // Without an argument a default Value goes through the same lookup, and args[0] is not read.
  const Value code = argc > 0 ? Value::Of(*args[0]) : Value();
  for (const KeyName& k : kNames) {
    if (code == k.code) {
      Return(result, Value(k.name));
      return result;
    }
  }
  // Reached only when no row matched: 65 becomes "A", then "a". A key whose code is not its
  // character needs a row, since 112 would otherwise show as "p" instead of "f1".
  Return(result, Call(kFn<"string_lower">, Call(kFn<"chr">, code)));
  return result;
}

// The script file's top-level code: the script as a method under its name.
RValue* kwl_GlobalScript_scr_controls_keycode_to_key(CInstance* self, CInstance* other, RValue* result, int,
                                                      RValue**) {
  Frame frame(__func__, self, other);
  QkObjectBase* object = reinterpret_cast<QkObjectBase*>(self);
  // Set takes a pointer, so the method sits in a named local that outlives the call.
  Value method = MethodOf(kwl_Script_scr_controls_keycode_to_key, object);
  Place::Object(object).Set(kVar<"scr_controls_keycode_to_key">, &method);
  return result;
}
