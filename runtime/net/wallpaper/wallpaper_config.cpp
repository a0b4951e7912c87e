/*
 * Applies JSON values to the script structs behind the link and turns an array of entry objects
 * into a struct of named values. Both updates share one routine, which checks the value, replaces
 * the holder's "value" member and then performs an Other event. The functions that take parsed
 * values report through an error string, while those that take text, and the definition readers,
 * raise the runtime error themselves. Reading a definition is recursive: each section becomes a
 * struct of its own, filled by the same reader.
 */
#include "runtime/net/wallpaper/wallpaper_config.h"

#include "runtime/io/builtins/json_builtins.h"
#include "runtime/io/json_convert.h"
#include "runtime/net/wallpaper/wallpaper_link.h"
#include "runtime/platform/command_line.h"
#include "runtime/run/event.h"
#include "runtime/script/code_error.h"
#include "runtime/value/gc.h"
#include "runtime/value/object_event.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/string_helpers.h"
#include "runtime/value/struct.h"

QkObjectBase* g_LiveWallpaperConfig = nullptr;
std::string* g_LiveWallpaperConfigText = nullptr;
QkObjectBase* g_LiveWallpaperSubscriptionData = nullptr;
std::string* g_LiveWallpaperConnectTextA = nullptr;
std::string* g_LiveWallpaperConnectTextB = nullptr;

namespace {

constexpr int32_t kOtherConfigChanged = 79;
constexpr int32_t kOtherSubscriptionChanged = 81;

// Starts as undefined so that the destructor has a valid value to release on every return, a
// failed parse included.
struct Parsed {
  RValue v{};
  Parsed() { v.kind = VALUE_UNDEFINED; }
  ~Parsed() { RValue_Free(&v); }
};

bool IsStruct(const RValue* v) { return v != nullptr && RValue_Kind(v) == VALUE_OBJECT && v->obj != nullptr; }

// The struct's "value" member takes the value, then the event runs.
bool Update(QkObjectBase* holder, const RValue* value, int32_t event, std::string* error) {
  // Without a holder the value is not even checked: the update counts as a success and no event
  // runs.
  if (holder == nullptr) return true;
  if (!IsStruct(value)) {
    *error = "Error in LiveWallpaper config update. Expected object as argument.";
    return false;
  }
  RValue* slot = holder->FindMember("value");
  // A holder whose "value" is missing or not a struct is left as it is. This too is a success
  // without an event, so true does not prove that something changed.
  if (slot == nullptr || !IsStruct(slot)) return true;
  {
    GCOwnerScope owner(holder);
    RValue_Assign(slot, value);
  }
  // Runs after the assignment and outside the owner scope, so the handlers of the event already
  // see the new values.
  Room_PerformEventAll(EVENT_OTHER, event);
  return true;
}

// The pointer is borrowed from the value's string and is good only while that value lives;
// anything but a string with text gives null.
const char* TextOf(const RValue* v) {
  return v != nullptr && RValue_Kind(v) == VALUE_STRING && v->str != nullptr && v->str->text != nullptr ? v->str->text
                                                                                                       : nullptr;
}

void RaiseIfFailed(bool ok, const std::string& error) {
  if (!ok) Code_ErrorText(error.c_str());
}

}  // namespace

bool LiveWallpaper_UpdateConfig(const RValue* value, std::string* error) {
  return Update(g_LiveWallpaperConfig, value, kOtherConfigChanged, error);
}

bool LiveWallpaper_UpdateSubscriptionData(const RValue* value, std::string* error) {
  return Update(g_LiveWallpaperSubscriptionData, value, kOtherSubscriptionChanged, error);
}

// The struct is updated before it is sent, so what goes back to the companion is the configuration
// after the reset. A parse or update failure sends nothing.
bool LiveWallpaper_ResetConfig(std::string* error) {
  Parsed parsed;
  if (!Json_Parse(&parsed.v, g_LiveWallpaperConfigText != nullptr ? g_LiveWallpaperConfigText->c_str() : nullptr)) {
    *error = "JSON parse error of LiveWallpaper config update.";
    return false;
  }
  if (!LiveWallpaper_UpdateConfig(&parsed.v, error)) return false;
  LiveWallpaper_SendConfig();
  return true;
}

void LiveWallpaper_SendConfig() {
  NetworkManager* manager = LiveWallpaper_GetNetworkManager();
  if (!g_CommandLine.wallpaper || g_LiveWallpaperConfig == nullptr || manager == nullptr) return;
  RValue argument{}, result{};
  // Borrows the global struct as a call argument. Only the result is released below, since the
  // struct still belongs to the global.
  argument.obj = g_LiveWallpaperConfig;
  argument.kind = VALUE_OBJECT;
  result.kind = VALUE_UNDEFINED;
  F_JsonStringify(result, nullptr, nullptr, 1, &argument);
  const char* text = TextOf(&result);
  // Copied before RValue_Free, because the text pointer leads into the result's own string.
  const std::string json = text != nullptr ? text : "";
  RValue_Free(&result);
  manager->SendPacket(json.c_str(), uint32_t(json.size()));
}

void LiveWallpaper_UpdateConfigFromText(const char* text) {
  Parsed parsed;
  std::string error;
  if (!Json_Parse(&parsed.v, text)) {
    Code_ErrorText("JSON parse error of LiveWallpaper config update.");
    return;
  }
  RaiseIfFailed(LiveWallpaper_UpdateConfig(&parsed.v, &error), error);
}

void LiveWallpaper_UpdateSubscriptionDataFromText(const char* text) {
  Parsed parsed;
  std::string error;
  if (!Json_Parse(&parsed.v, text)) {
    Code_ErrorText("JSON parse error of LiveWallpaper update subscription data.");
    return;
  }
  RaiseIfFailed(LiveWallpaper_UpdateSubscriptionData(&parsed.v, &error), error);
}

// ---- Configuration definitions ----------------------------------------------------------

namespace {

constexpr const char* kMembersMustBeObjects =
    "Error in LiveWallpaper config definition. Array members should be objects.";

// Reads every member of an array of entries into the target.
bool ReadEntries(QkObjectBase* target, const ArrayRef* entries) {
  // A null array reads as an empty one. The first refused entry ends the loop, and entries before
  // it are already in the target.
  for (int32_t i = 0; entries != nullptr && i < entries->length; ++i) {
    const RValue* member = &entries->items[i];
    if (!IsStruct(member)) {
      Code_ErrorText(kMembersMustBeObjects);
      return false;
    }
    if (!LiveWallpaper_ReadConfigEntry(target, member->obj)) return false;
  }
  return true;
}

}  // namespace

bool LiveWallpaper_ReadConfigDefinition(QkObjectBase* target, const RValue* definition) {
  if (definition == nullptr || RValue_Kind(definition) != VALUE_ARRAY) return true;
  return ReadEntries(target, definition->arr);
}

// For example {"type": "section", "name": "a", "children": [{"name": "b", "value": 1}]} gives the
// target a member "a", a struct whose "b" is 1.
bool LiveWallpaper_ReadConfigEntry(QkObjectBase* target, QkObjectBase* entry) {
  if (entry == nullptr) return true;
  const char* type = TextOf(entry->FindMember("type"));
  const bool section = type != nullptr && std::string(type) == "section";
  const char* name = TextOf(entry->FindMember("name"));
  const RValue* value = entry->FindMember("value");
  const RValue* children = entry->FindMember("children");
  if (children != nullptr && section) {
    if (RValue_Kind(children) != VALUE_ARRAY) {
      Code_ErrorText("Error in LiveWallpaper config definition. Expected array in children property in section.");
      return false;
    }
    // A section without a name has nowhere to be stored: its entries are
    // still checked, and then left out.
    QkObjectBase* inner = Struct_New();
    GCOwnerScope keep(inner);
    if (!ReadEntries(inner, children->arr)) return false;
    // Attached only once all children are read, so an error inside a section keeps the whole
    // section out of the target.
    if (name != nullptr) target->AddObjectMember(name, inner, 0);
    return true;
  }
  // An entry lacking a name or a value is skipped without an error. A section that has no
  // "children" also ends up here and is stored like a plain entry if it has both.
  if (name == nullptr || value == nullptr) return true;
  RValue copy{};
  switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
      copy = *value;
      break;
    case VALUE_STRING:
      // Built anew from the text: with a plain struct copy, the RValue_Free below would act on the
      // string that the entry still holds.
      RValue_SetString(&copy, TextOf(value));
      break;
    default:
      Code_Error("Error in LiveWallpaper config definition. Unsupported value of property '%s' of kind '%i'.", name,
                 int(RValue_Kind(value)));
      return false;
  }
  target->AddValueMember(name, &copy, 0);
  RValue_Free(&copy);
  return true;
}
