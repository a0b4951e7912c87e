// Names of the builtins whose families are not built yet, by registrar. Each is
// registered as a stub so that game data naming it resolves; the family's own
// registrar replaces its list when the family lands. Lists end with null.
#include "runtime/builtins/builtin_family_stubs.h"

const char* const kStubNamesGame[] = {
    nullptr,
};

const char* const kStubNamesMath[] = {
    nullptr,
};

const char* const kStubNamesMisc[] = {
    "gesture_drag_time", "gesture_drag_distance", "gesture_tap_count",
    "debug_get_callstack", nullptr,
};

const char* const kStubNamesPhysics[] = {
    "physics_particle_delete_region_poly", "physics_particle_group_polygon", "physics_particle_group_circle",
    "physics_particle_group_box", "physics_particle_group_add_point", "physics_particle_get_data_particle", nullptr,
};

const char* const kStubNamesWallpaper[] = {
    "wallpaper_set_config", "wallpaper_set_subscriptions",
    nullptr,
};

