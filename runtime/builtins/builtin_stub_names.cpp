// Names of the builtins whose families are not built yet, by registrar. Each is
// registered as a stub so that game data naming it resolves; the family's own
// registrar replaces its list when the family lands. Lists end with null.
#include "runtime/builtins/builtin_family_stubs.h"

const char* const kStubNamesGame[] = {
    nullptr,
};

const char* const kStubNamesMath[] = {
    "is_layer", "is_cheating",
    nullptr,
};

// After the text rows.
const char* const kStubNamesGraphics[] = {
    "texture_global_scale", "texture_get_uvs",
    "draw_clock",
    nullptr,
};

// The resource family, group by group: what its registrar places between the
// groups that are built.
const char* const kStubNamesResourceRoomInfo[] = {
    "room_get_info", nullptr,
};

const char* const kStubNamesMatrix[] = {
    // After the matrix and GPU-state rows.
    "draw_set_lighting", "draw_get_lighting", "draw_light_define_ambient", "draw_light_get_ambient",
    "draw_light_define_direction", "draw_light_define_point", "draw_light_enable", "draw_light_get", nullptr,
};

const char* const kStubNamesMisc[] = {
    "particle_type", "particle_system_instance", "particle_emitter",
    "particle_system_resource", "debug_get_callstack", nullptr,
};

// The names the game data gives after the buffer family's own builtins.
const char* const kStubNamesBuffer[] = {
    "buffer_read_s", "buffer_seek_start", "buffer_seek_end", "buffer_seek_relative", "buffer_text", nullptr,
};

const char* const kStubNamesLayer[] = {
    "layer_tile_change", "layer_tile_xscale", "layer_tile_yscale", "layer_tile_blend", "layer_tile_alpha",
    "layer_tile_x", "layer_tile_y", "layer_tile_visible", "layer_tile_region", "layer_particle_xscale",
    "layer_particle_yscale",
    "layer_particle_angle", "layer_particle_blend", "layer_particle_alpha", "layer_particle_x",
    "layer_particle_y", "layer_sprite_destroy",
    "layer_instance_get_instance", "layer_particle_get_y", "layer_text_get_wrapmode",
    "layer_tile_get_visible", "layer_text_create",
    "layer_text_font", nullptr,
};


