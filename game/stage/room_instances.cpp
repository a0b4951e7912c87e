// The instance code of the map rooms: what a placed instance of a stage object
// gets before its Create event (PreCreate) or after it (Create), so that one
// object serves many placed instances. Every member sets variables of its own
// instance to constants, one statement per line: network and group numbers,
// links between chain pieces, travel distances and directions, destinations,
// sound emitter kinds and flags. Numbers are reals, flags booleans.
#include <initializer_list>

#include "game/kwl/kwl.h"

using namespace kwl;

namespace {

// One assignment of a member: the variable to write and the constant to write into it. The braces
// in the CODE lines below, such as {kVar<"dist">, 76}, initialise this aggregate field by field,
// so the order of the two fields here is part of the notation. Swapping them would break every
// entry.
struct Setting {
  // A reference, so a Setting does not own its variable: what it names must outlive the Settle
  // call. The entries below name kVar variables, which are not temporaries and so meet this.
  const Var& var;
  // Held by value and converted from the literal in the entry, so the literal's C++ type picks the
  // kind of value stored: 76 and 1.5 arrive as numbers, true as a boolean. Writing 1 in place of
  // true for shouldStun or isHigh would change the kind of the variable and not just its spelling.
  Value value;
};

// The statements of one member, each on its own line of the member.
void Settle(const char* member, CInstance* self, CInstance* other, std::initializer_list<Setting> settings) {
  Frame frame(member, self, other, 1);
  // Every write of the member goes through this one place, the instance whose code is running.
  // Placed instances of the same object thus get different values without touching each other: the
  // members 0 and 1 of room_act9 set nid to 1 on one instance and to 2 on another.
  const Place place = Place::Self(self);
  // Counts statements within the member, starting at 1, and has nothing to do with line numbers in
  // this file. Adding or moving CODE lines leaves the recorded lines of other members alone, but
  // adding or reordering entries inside one member renumbers the entries that follow.
  int line = 1;
  // Entries are applied strictly from left to right, so if a variable were listed twice the later
  // value would stand. The list's backing array lives until the call in the generated function
  // ends, which is long enough because nothing here keeps a pointer to it. An empty list would
  // open the frame and write nothing.
  for (const Setting& s : settings) {
    Frame::At(line++);
    // Elements of an initializer_list are const, so the address of s.value would be a pointer to
    // const. The local copy gives Set a plain Value to point at and keeps the listed constant out
    // of its reach. A fresh copy is made for each entry, so nothing carries over from one write to
    // the next.
    Value value = s.value;
    // Set gets the address of a local that ends with this pass of the loop, so the pointer is good
    // for the duration of the call only.
    place.Set(s.var, &value);
  }
}

}  // namespace

// Generates one function per entry: CODE(room_act9, 0, PreCreate, ...) defines
// kwl_RoomCC_room_act9_0_PreCreate. The first three arguments are pasted into the name, so they
// must be bare tokens and their combination unique; room_dotdotdot 0 can appear twice because the
// kinds differ. Braces do not shield commas from the preprocessor, so {kVar<"nid">, 1} arrives as
// two arguments and __VA_ARGS__ joins them again, which is why the settings must come last.
// __func__ stands in the generated body so that it yields that function's name. Changing the name
// pattern renames every member.
#define CODE(room, n, kind, ...)                                                    \
  void kwl_RoomCC_##room##_##n##_##kind(CInstance* self, CInstance* other) {       \
    Settle(__func__, self, other, {__VA_ARGS__});                                    \
  }

// room_act9
CODE(room_act9, 0, PreCreate, {kVar<"nid">, 1})
CODE(room_act9, 1, PreCreate, {kVar<"nid">, 2})

// room_angelisland
CODE(room_angelisland, 0, PreCreate, {kVar<"gid">, 1})
CODE(room_angelisland, 1, PreCreate, {kVar<"gid">, 1})
CODE(room_angelisland, 2, PreCreate, {kVar<"gid">, 2})
CODE(room_angelisland, 3, PreCreate, {kVar<"gid">, 2})
CODE(room_angelisland, 4, PreCreate, {kVar<"gid">, 2})
CODE(room_angelisland, 5, PreCreate, {kVar<"gid">, 3})
CODE(room_angelisland, 6, PreCreate, {kVar<"gid">, 3})
CODE(room_angelisland, 7, PreCreate, {kVar<"gid">, 3})
CODE(room_angelisland, 8, PreCreate, {kVar<"gid">, 4})
CODE(room_angelisland, 9, PreCreate, {kVar<"gid">, 4})
CODE(room_angelisland, 10, PreCreate, {kVar<"gid">, 4})
CODE(room_angelisland, 11, PreCreate, {kVar<"gid">, 5})
CODE(room_angelisland, 12, PreCreate, {kVar<"gid">, 5})
CODE(room_angelisland, 13, PreCreate, {kVar<"gid">, 5})
CODE(room_angelisland, 14, PreCreate, {kVar<"gid">, 6})
CODE(room_angelisland, 15, PreCreate, {kVar<"gid">, 6})
CODE(room_angelisland, 16, PreCreate, {kVar<"gid">, 6})
CODE(room_angelisland, 17, PreCreate, {kVar<"gid">, 7})
CODE(room_angelisland, 18, PreCreate, {kVar<"gid">, 7})
CODE(room_angelisland, 19, PreCreate, {kVar<"gid">, 7})
CODE(room_angelisland, 20, PreCreate, {kVar<"gid">, 1})
CODE(room_angelisland, 21, PreCreate, {kVar<"gid">, 9})
CODE(room_angelisland, 22, PreCreate, {kVar<"gid">, 9})
CODE(room_angelisland, 23, PreCreate, {kVar<"gid">, 9})

// room_dartower
CODE(room_dartower, 0, PreCreate, {kVar<"dist">, 76})
CODE(room_dartower, 1, PreCreate, {kVar<"dist">, 76}, {kVar<"dir">, -1})
CODE(room_dartower, 2, PreCreate, {kVar<"dist">, 76})
CODE(room_dartower, 3, PreCreate, {kVar<"dist">, 72})
CODE(room_dartower, 4, PreCreate, {kVar<"dist">, 72})

// room_deserttown
CODE(room_deserttown, 0, Create, {kVar<"target_id">, 0})
CODE(room_deserttown, 1, Create, {kVar<"tid">, 0})
CODE(room_deserttown, 2, Create, {kVar<"tid">, 1})
CODE(room_deserttown, 3, Create, {kVar<"target_id">, 2})
CODE(room_deserttown, 4, Create, {kVar<"tid">, 2})
CODE(room_deserttown, 5, Create, {kVar<"target_id">, 4})
CODE(room_deserttown, 6, Create, {kVar<"tid">, 4})
CODE(room_deserttown, 7, Create, {kVar<"target_id">, 5})
CODE(room_deserttown, 8, Create, {kVar<"tid">, 5})
CODE(room_deserttown, 9, Create, {kVar<"tid">, 6})

// room_dotdotdot
CODE(room_dotdotdot, 0, PreCreate, {kVar<"stype">, 0})
CODE(room_dotdotdot, 0, Create, {kVar<"stype">, 0})
CODE(room_dotdotdot, 1, PreCreate, {kVar<"stype">, 0})
CODE(room_dotdotdot, 1, Create, {kVar<"stype">, 0})

// room_fartzone
CODE(room_fartzone, 0, PreCreate, {kVar<"dir">, -1})
CODE(room_fartzone, 1, PreCreate, {kVar<"stype">, 0})
CODE(room_fartzone, 1, Create, {kVar<"stype">, 0})

// room_limpcity
CODE(room_limpcity, 0, Create, {kVar<"tid">, 0}, {kVar<"nid">, 0}, {kVar<"target1">, 1}, {kVar<"target2">, 2})
CODE(room_limpcity, 1, Create, {kVar<"tid">, 3}, {kVar<"nid">, 1})
CODE(room_limpcity, 2, Create, {kVar<"tid">, 5}, {kVar<"nid">, 2})
CODE(room_limpcity, 3, Create, {kVar<"tid">, 11}, {kVar<"nid">, 3})
CODE(room_limpcity, 4, Create, {kVar<"tid">, 8}, {kVar<"nid">, 1}, {kVar<"target1">, 4}, {kVar<"target2">, 3})
CODE(room_limpcity, 5, Create, {kVar<"tid">, 7}, {kVar<"nid">, 4})
CODE(room_limpcity, 6, Create, {kVar<"sid">, 3}, {kVar<"tid">, 2}, {kVar<"range">, 1.5})
CODE(room_limpcity, 7, Create, {kVar<"sid">, 2}, {kVar<"tid">, 1}, {kVar<"range">, 1})
CODE(room_limpcity, 8, Create, {kVar<"sid">, 1}, {kVar<"range">, 0.5})
CODE(room_limpcity, 9, Create, {kVar<"sid">, 7}, {kVar<"tid">, 6}, {kVar<"range">, 1})
CODE(room_limpcity, 10, Create, {kVar<"sid">, 6}, {kVar<"range">, 0.5})
CODE(room_limpcity, 11, Create, {kVar<"sid">, 11}, {kVar<"tid">, 10}, {kVar<"range">, 1.5})
CODE(room_limpcity, 12, Create, {kVar<"sid">, 10}, {kVar<"tid">, 9}, {kVar<"range">, 1})
CODE(room_limpcity, 13, Create, {kVar<"sid">, 9}, {kVar<"range">, 0.5})
CODE(room_limpcity, 14, Create, {kVar<"range">, 1}, {kVar<"sid">, 0})
CODE(room_limpcity, 15, Create, {kVar<"sid">, 5}, {kVar<"range">, 0.5})
CODE(room_limpcity, 16, Create, {kVar<"sid">, 8}, {kVar<"range">, 1})
CODE(room_limpcity, 17, PreCreate, {kVar<"stype">, 1})
CODE(room_limpcity, 18, PreCreate, {kVar<"stype">, 1})
CODE(room_limpcity, 19, PreCreate, {kVar<"stype">, 1})
CODE(room_limpcity, 20, PreCreate, {kVar<"stype">, 1})
CODE(room_limpcity, 21, PreCreate, {kVar<"stype">, 1})
CODE(room_limpcity, 22, PreCreate, {kVar<"stype">, 1})
CODE(room_limpcity, 23, PreCreate, {kVar<"stype">, 1})
CODE(room_limpcity, 24, PreCreate, {kVar<"stype">, 1})
CODE(room_limpcity, 25, PreCreate, {kVar<"stype">, 1})
CODE(room_limpcity, 26, PreCreate, {kVar<"stype">, 1})

// room_nastyparadise
CODE(room_nastyparadise, 0, PreCreate, {kVar<"nid">, 1})
CODE(room_nastyparadise, 1, PreCreate, {kVar<"wid">, 1})
CODE(room_nastyparadise, 2, PreCreate, {kVar<"wid">, 2})
CODE(room_nastyparadise, 3, PreCreate, {kVar<"wid">, 3})
CODE(room_nastyparadise, 4, PreCreate, {kVar<"wid">, 4})
CODE(room_nastyparadise, 5, PreCreate, {kVar<"wid">, 5})
CODE(room_nastyparadise, 6, PreCreate, {kVar<"wid">, 6})
CODE(room_nastyparadise, 7, PreCreate, {kVar<"wid">, 7})
CODE(room_nastyparadise, 8, PreCreate, {kVar<"wid">, 8})
CODE(room_nastyparadise, 9, PreCreate, {kVar<"wid">, 9})
CODE(room_nastyparadise, 10, PreCreate, {kVar<"nid">, 1})
CODE(room_nastyparadise, 11, PreCreate, {kVar<"nid">, 1}, {kVar<"wid">, 1})
CODE(room_nastyparadise, 12, PreCreate, {kVar<"nid">, 1}, {kVar<"wid">, 2})
CODE(room_nastyparadise, 13, PreCreate, {kVar<"nid">, 1}, {kVar<"wid">, 3})
CODE(room_nastyparadise, 14, PreCreate, {kVar<"nid">, 1}, {kVar<"wid">, 4})
CODE(room_nastyparadise, 15, PreCreate, {kVar<"nid">, 1}, {kVar<"wid">, 5})
CODE(room_nastyparadise, 16, PreCreate, {kVar<"nid">, 1}, {kVar<"wid">, 6})
CODE(room_nastyparadise, 17, PreCreate, {kVar<"nid">, 1}, {kVar<"wid">, 7})
CODE(room_nastyparadise, 18, PreCreate, {kVar<"nid">, 2}, {kVar<"wid">, 0})
CODE(room_nastyparadise, 19, PreCreate, {kVar<"nid">, 2}, {kVar<"wid">, 1})
CODE(room_nastyparadise, 20, PreCreate, {kVar<"nid">, 2}, {kVar<"wid">, 2})
CODE(room_nastyparadise, 21, PreCreate, {kVar<"nid">, 2}, {kVar<"wid">, 3})
CODE(room_nastyparadise, 22, PreCreate, {kVar<"nid">, 2}, {kVar<"wid">, 4})
CODE(room_nastyparadise, 23, PreCreate, {kVar<"nid">, 2}, {kVar<"wid">, 5})
CODE(room_nastyparadise, 24, PreCreate, {kVar<"nid">, 2}, {kVar<"wid">, 6})
CODE(room_nastyparadise, 25, PreCreate, {kVar<"nid">, 2}, {kVar<"wid">, 7})
CODE(room_nastyparadise, 26, PreCreate, {kVar<"nid">, 2}, {kVar<"wid">, 8})
CODE(room_nastyparadise, 27, PreCreate, {kVar<"nid">, 2}, {kVar<"wid">, 10})
CODE(room_nastyparadise, 28, PreCreate, {kVar<"nid">, 3}, {kVar<"wid">, 0})
CODE(room_nastyparadise, 29, PreCreate, {kVar<"nid">, 3}, {kVar<"wid">, 1})
CODE(room_nastyparadise, 30, PreCreate, {kVar<"nid">, 3}, {kVar<"wid">, 2})
CODE(room_nastyparadise, 31, PreCreate, {kVar<"nid">, 3}, {kVar<"wid">, 3})
CODE(room_nastyparadise, 32, PreCreate, {kVar<"nid">, 3}, {kVar<"wid">, 4})
CODE(room_nastyparadise, 33, PreCreate, {kVar<"nid">, 3}, {kVar<"wid">, 5})
CODE(room_nastyparadise, 34, PreCreate, {kVar<"nid">, 3}, {kVar<"wid">, 6})
CODE(room_nastyparadise, 35, PreCreate, {kVar<"nid">, 3}, {kVar<"wid">, 7})
CODE(room_nastyparadise, 36, PreCreate, {kVar<"nid">, 3}, {kVar<"wid">, 8})
CODE(room_nastyparadise, 37, PreCreate, {kVar<"nid">, 4}, {kVar<"wid">, 0})
CODE(room_nastyparadise, 38, PreCreate, {kVar<"nid">, 4}, {kVar<"wid">, 1})
CODE(room_nastyparadise, 39, PreCreate, {kVar<"nid">, 4}, {kVar<"wid">, 2})
CODE(room_nastyparadise, 40, PreCreate, {kVar<"nid">, 4}, {kVar<"wid">, 3})
CODE(room_nastyparadise, 41, PreCreate, {kVar<"nid">, 4}, {kVar<"wid">, 4})
CODE(room_nastyparadise, 42, PreCreate, {kVar<"nid">, 2}, {kVar<"wid">, 9})
CODE(room_nastyparadise, 43, PreCreate, {kVar<"nid">, 2})
CODE(room_nastyparadise, 44, PreCreate, {kVar<"nid">, 3})
CODE(room_nastyparadise, 45, PreCreate, {kVar<"nid">, 4})
CODE(room_nastyparadise, 46, PreCreate, {kVar<"nid">, 5})
CODE(room_nastyparadise, 47, PreCreate, {kVar<"nid">, 6})
CODE(room_nastyparadise, 48, PreCreate, {kVar<"nid">, 7})
CODE(room_nastyparadise, 49, PreCreate, {kVar<"nid">, 8})
CODE(room_nastyparadise, 50, PreCreate, {kVar<"nid">, 9})

// room_notperfect
CODE(room_notperfect, 0, PreCreate, {kVar<"pX">, 1369}, {kVar<"pY">, 1061})
CODE(room_notperfect, 1, PreCreate, {kVar<"pX">, 4071}, {kVar<"pY">, 1012}, {kVar<"tid">, 1})
CODE(room_notperfect, 2, PreCreate, {kVar<"pX">, 1549}, {kVar<"pY">, 2367}, {kVar<"tid">, 2})
CODE(room_notperfect, 3, PreCreate, {kVar<"pX">, 4400}, {kVar<"pY">, 2374}, {kVar<"tid">, 3})

// room_pricelessfreedom
CODE(room_pricelessfreedom, 0, PreCreate, {kVar<"nid">, 1})
CODE(room_pricelessfreedom, 1, PreCreate, {kVar<"nid">, 2})
CODE(room_pricelessfreedom, 2, PreCreate, {kVar<"nid">, 3})

// room_torturecave
CODE(room_torturecave, 0, PreCreate, {kVar<"shouldStun">, true})
CODE(room_torturecave, 1, PreCreate, {kVar<"shouldStun">, true})
CODE(room_torturecave, 2, PreCreate, {kVar<"shouldStun">, true})
CODE(room_torturecave, 3, PreCreate, {kVar<"shouldStun">, true})
CODE(room_torturecave, 4, PreCreate, {kVar<"stype">, 0})
CODE(room_torturecave, 5, PreCreate, {kVar<"stype">, 1})
CODE(room_torturecave, 6, PreCreate, {kVar<"stype">, 2})
CODE(room_torturecave, 7, PreCreate, {kVar<"stype">, 3})
CODE(room_torturecave, 8, PreCreate, {kVar<"stype">, 4})
CODE(room_torturecave, 9, PreCreate, {kVar<"stype">, 5})
CODE(room_torturecave, 10, PreCreate, {kVar<"stype">, 6})
CODE(room_torturecave, 11, PreCreate, {kVar<"nid">, 1})
CODE(room_torturecave, 12, PreCreate, {kVar<"nid">, 2})
CODE(room_torturecave, 13, PreCreate, {kVar<"nid">, 1})
CODE(room_torturecave, 14, PreCreate, {kVar<"nid">, 6})
CODE(room_torturecave, 15, PreCreate, {kVar<"nid">, 5})
CODE(room_torturecave, 16, PreCreate, {kVar<"nid">, 6})
CODE(room_torturecave, 17, PreCreate, {kVar<"nid">, 5})
CODE(room_torturecave, 18, PreCreate, {kVar<"nid">, 2})
CODE(room_torturecave, 19, PreCreate, {kVar<"nid">, 4})
CODE(room_torturecave, 20, PreCreate, {kVar<"nid">, 3})
CODE(room_torturecave, 21, PreCreate, {kVar<"nid">, 4})
CODE(room_torturecave, 22, PreCreate, {kVar<"nid">, 3})

// room_volcanovalley
CODE(room_volcanovalley, 0, PreCreate, {kVar<"nid">, 1}, {kVar<"isHigh">, true})
CODE(room_volcanovalley, 1, PreCreate, {kVar<"nid">, 3}, {kVar<"isHigh">, true})
CODE(room_volcanovalley, 2, PreCreate, {kVar<"nid">, 2}, {kVar<"isHigh">, true})
CODE(room_volcanovalley, 3, PreCreate, {kVar<"nid">, 1})
CODE(room_volcanovalley, 4, PreCreate, {kVar<"nid">, 2})
CODE(room_volcanovalley, 5, PreCreate, {kVar<"nid">, 3})
CODE(room_volcanovalley, 6, PreCreate, {kVar<"nid">, 4})
CODE(room_volcanovalley, 7, PreCreate, {kVar<"nid">, 5})
CODE(room_volcanovalley, 8, PreCreate, {kVar<"nid">, 6})
CODE(room_volcanovalley, 9, PreCreate, {kVar<"nid">, 7})
CODE(room_volcanovalley, 10, PreCreate, {kVar<"nid">, 8})
CODE(room_volcanovalley, 11, PreCreate, {kVar<"nid">, 9})
CODE(room_volcanovalley, 12, PreCreate, {kVar<"nid">, 10})
CODE(room_volcanovalley, 13, PreCreate, {kVar<"nid">, 11})
CODE(room_volcanovalley, 14, PreCreate, {kVar<"nid">, 12})
CODE(room_volcanovalley, 15, PreCreate, {kVar<"nid">, 13})

// room_weedzone
CODE(room_weedzone, 0, PreCreate, {kVar<"nid">, 1})
CODE(room_weedzone, 1, PreCreate, {kVar<"nid">, 2})
CODE(room_weedzone, 2, PreCreate, {kVar<"nid">, 3})
CODE(room_weedzone, 3, PreCreate, {kVar<"nid">, 4})
CODE(room_weedzone, 4, PreCreate, {kVar<"nid">, 5})
CODE(room_weedzone, 5, PreCreate, {kVar<"nid">, 6})

// room_youcantrun
CODE(room_youcantrun, 0, Create, {kVar<"nid">, 1})
CODE(room_youcantrun, 1, Create, {kVar<"nid">, 0})
CODE(room_youcantrun, 2, Create, {kVar<"nid">, 2})
CODE(room_youcantrun, 3, Create, {kVar<"nid">, 4})
CODE(room_youcantrun, 4, Create, {kVar<"nid">, 6})
CODE(room_youcantrun, 5, Create, {kVar<"nid">, 5})
CODE(room_youcantrun, 6, Create, {kVar<"nid">, 4})
CODE(room_youcantrun, 7, Create, {kVar<"nid">, 3})
CODE(room_youcantrun, 8, PreCreate, {kVar<"stype">, 0})
CODE(room_youcantrun, 8, Create, {kVar<"stype">, 0})
CODE(room_youcantrun, 9, PreCreate, {kVar<"stype">, 0})
CODE(room_youcantrun, 9, Create, {kVar<"stype">, 0})
CODE(room_youcantrun, 10, PreCreate, {kVar<"stype">, 0})
CODE(room_youcantrun, 10, Create, {kVar<"stype">, 0})
CODE(room_youcantrun, 11, PreCreate, {kVar<"stype">, 0})
CODE(room_youcantrun, 11, Create, {kVar<"stype">, 0})
CODE(room_youcantrun, 12, PreCreate, {kVar<"stype">, 0})
CODE(room_youcantrun, 12, Create, {kVar<"stype">, 0})
CODE(room_youcantrun, 13, PreCreate, {kVar<"stype">, 0})
CODE(room_youcantrun, 13, Create, {kVar<"stype">, 0})
CODE(room_youcantrun, 14, PreCreate, {kVar<"stype">, 0})
CODE(room_youcantrun, 14, Create, {kVar<"stype">, 0})

#undef CODE
