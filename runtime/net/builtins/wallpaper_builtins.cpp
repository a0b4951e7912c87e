/*
 * Both table rows share one stub that ignores its arguments, leaves the result value untouched and
 * prints a console line when called.
 */
#include "runtime/net/builtins/wallpaper_builtins.h"

#include "runtime/platform/console.h"

namespace {

void F_Unsupported(RValue&, CInstance*, CInstance*, int, RValue*) {
  g_Console->Output("LiveWallpaper is not supported on the current platform!\n");
}

const BuiltinRow kRows[] = {
    {"wallpaper_set_config", F_Unsupported, 1},
    {"wallpaper_set_subscriptions", F_Unsupported, 1},
};

}  // namespace

BuiltinGroup Wallpaper_Builtins() { return BuiltinGroup_Of(kRows); }
