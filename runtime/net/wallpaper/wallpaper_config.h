// What the live-wallpaper link keeps of the companion's data: the configuration
// and the subscription data, each a script struct whose member "value" holds
// the current values, and the texts the link sends back. Nothing on this
// platform sets them (its scripts cannot, see the wallpaper builtins), so every
// handler that needs them does nothing; they exist for a host that has them.
#pragma once

#include <string>

class QkObjectBase;
struct RValue;

// Whoever sets these keeps the structs alive (they are not collector roots).
extern QkObjectBase* g_LiveWallpaperConfig;
extern std::string* g_LiveWallpaperConfigText;  // applied again by "config_reset"
extern QkObjectBase* g_LiveWallpaperSubscriptionData;
extern std::string* g_LiveWallpaperConnectTextA;  // sent first on "connected"
extern std::string* g_LiveWallpaperConnectTextB;  // sent last on "connected"

// The handlers of the packets. Each answers false with its error text when the
// value is refused; Other event 79 (configuration) or 81 (subscription data)
// runs on every instance after a change.
bool LiveWallpaper_UpdateConfig(const RValue* value, std::string* error);
bool LiveWallpaper_UpdateSubscriptionData(const RValue* value, std::string* error);
bool LiveWallpaper_ResetConfig(std::string* error);
// Sends the configuration struct as JSON (live-wallpaper mode, struct set).
void LiveWallpaper_SendConfig();

// A configuration definition (an array of entry objects, sections holding
// entries in "children") read into a struct of named values. Rule violations
// raise their runtime error and give false; what was stored stays.
bool LiveWallpaper_ReadConfigDefinition(QkObjectBase* target, const RValue* definition);
bool LiveWallpaper_ReadConfigEntry(QkObjectBase* target, QkObjectBase* entry);
// JSON text applied as a configuration update or as subscription data; errors
// are raised as runtime errors.
void LiveWallpaper_UpdateConfigFromText(const char* text);
void LiveWallpaper_UpdateSubscriptionDataFromText(const char* text);
