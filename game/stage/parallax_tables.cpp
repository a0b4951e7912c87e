// The parallax tables of the maps: each map's background layers, scrolled by
// obj_parallax at view 0's position times their factors (a row of four adds its
// vertical offset first). Act9, the fart zone and not-perfect have none.
#include <cstring>
#include <vector>

#include "game/stage/rooms.h"

using namespace kwl;

namespace game::rooms {

namespace {

// Three numbers short of an offset select this overload: hasOffset stays false and the 0 only
// fills the field, so PublishParallax never hands it on.
constexpr ParallaxRow Row(const char* layer, double fx, double fy) { return {layer, fx, fy, false, 0}; }
// Giving an offset, even 0, sets hasOffset. Row("Background", 0.9, 0.88, 0) is therefore published
// with four values, while Row("Background", 0.4, 0.2) is published with three.
constexpr ParallaxRow Row(const char* layer, double fx, double fy, double offset) {
  return {layer, fx, fy, true, offset};
}

struct Table {
  const char* room;
  // Published in the order written here, so a row's place in this list is its index in the script
  // array.
  std::vector<ParallaxRow> rows;
};

// The vectors are filled during this file's static initialisation, so ParallaxTableOf must not be
// called from another file's static initialiser.
const Table kTables[] = {
    {"room_angelisland",
     {Row("Background", 0.5, 0.8, 0), Row("Background2", 0.6, 0.8, 67), Row("Background3", 0.7, 0.8, 135),
      Row("Background38", 0.766, 0.8, 186), Row("Background4", 0.8, 0.8, 202), Row("Background5", 0.9, 0.8, 226),
      Row("Background6", 0.9, 0.8, 370), Row("Background7", 0.8, 0.8, 442), Row("Background8", 0.7, 0.8, 458),
      Row("Background9", 0.6, 0.8, 482), Row("Background10", 0.5, 0.8, 522)}},
    {"room_dartower", {Row("Background", 0.9, 0.88, 0)}},
    {"room_deserttown",
     {Row("Background", 0.8, 1, 0), Row("Background2", 0.9, 1, 0), Row("Background3", 0.7, 1, 136),
      Row("Background4", 0.6, 1, 151), Row("Background5", 0.5, 1, 182), Row("Background6", 0.4, 1, 216)}},
    {"room_dotdotdot", {Row("Background", 0.4, 0.2), Row("Background_1", 0.4, 0.2), Row("Background_2", 0.4, 0.2)}},
    {"room_greenhill",
     {Row("Background2", 0.6, 1, 14), Row("Background3", 0.7, 1, 14), Row("Background4", 0.8, 1, 14),
      Row("Background5", 0.5, 1, 0), Row("Background6", 0.9, 1, 0)}},
    {"room_haundream",
     {Row("Background", 0.9, 1, 0), Row("Background2", 0.89, 0.96, -60), Row("Background3", 0.87, 0.96, -60),
      Row("Background4", 0.86, 0.96, -60)}},
    {"room_hideandseek2", {Row("Background", 0.3, 1), Row("Background2", 0.2, 1)}},
    {"room_kindandfair",
     {Row("Background", 1, 1, 0), Row("Background2", 0.99, 1, 0), Row("Background3", 0.8, 1, 0),
      Row("Background4", 0.75, 1, 0), Row("Background5", 0.7, 1, 0), Row("Background6", 0.65, 1, 0)}},
    {"room_limpcity", {Row("Background1", 1, 1, 0), Row("Background2", 0.7, 1, 64), Row("Background3", 0.5, 1, 185)}},
    {"room_majongforest", {Row("Background", 0.9, 1, 0), Row("Background2", 0.8, 1, 0), Row("Background3", 0.7, 1, 0)}},
    {"room_marijuna",
     {Row("Background", 0.98, 0.98, 0), Row("Backgrounds_2", 0.8, 0.96, 160), Row("Backgrounds_3", 0.7, 0.96, 180),
      Row("Backgrounds_4", 0.6, 0.94, 234), Row("Backgrounds_5", 0.5, 0.93, 240)}},
    {"room_nastyparadise",
     {Row("Background", 0.9, 1, 0), Row("Background2", 0.8, 1, 37), Row("Background3", 0.7, 1, 177)}},
    {"room_pricelessfreedom", {Row("Background", 0.7, 0.7)}},
    {"room_ravinemist", {Row("Background", 0.3, 0.4), Row("Background2", 0.1, 1), Row("Background3", 0.4, 1)}},
    {"room_torturecave",
     {Row("Background", 0.9, 0.99, 0), Row("Background2", 0.8, 0.99, 0), Row("Background3", 0.7, 0.99, -60)}},
    {"room_volcanovalley",
     {Row("Background", 0.9, 1, 0), Row("Background2", 0.8, 0.99, 60), Row("Background3", 0.7, 0.989, 92),
      Row("Background4", 0.6, 0.988, 132), Row("Background5", 0.5, 0.989, 188)}},
    {"room_weedzone", {Row("Background", 0.9, 1, 0), Row("Background1", 0.8, 1, 0), Row("Background2", 0.7, 1, 0)}},
    {"room_youcantrun",
     {Row("Background", 0.5, 1, 0), Row("Background2", 0.6, 1, 80), Row("Background3", 0.7, 1, 176),
      Row("Background4", 0.8, 1, 256)}},
};

}  // namespace

// Scans for an exact, case-sensitive name and returns a reference into kTables, so nothing is
// copied. The name must not be null, since strcmp reads it.
const std::vector<ParallaxRow>& ParallaxTableOf(const char* room) {
  // Static, so the reference returned for a room without a table outlives the call.
  static const std::vector<ParallaxRow> kNone;
  for (const Table& t : kTables)
    if (std::strcmp(t.room, room) == 0) return t.rows;
  return kNone;
}

// Builds an array of row arrays and replaces the global with it. An empty list still publishes, as
// an empty array, so the rows of an earlier room do not stay behind.
void PublishParallax(const std::vector<ParallaxRow>& rows) {
  Value table = Call(kFn<"@@NewKwLArray@@">);
  int32_t i = 0;
  for (const ParallaxRow& r : rows) {
    // The name is resolved to a layer id here, so the room's layers must exist before this runs.
    const Value layer = Call(kFn<"layer_get_id">, r.layer);
    // The row's length carries the flag: "room_ravinemist" gives rows such as [layer, 0.3, 0.4],
    // "room_dartower" gives [layer, 0.9, 0.88, 0].
    const Value row = r.hasOffset ? Call(kFn<"@@NewKwLArray@@">, layer, r.fx, r.fy, r.offset)
                                  : Call(kFn<"@@NewKwLArray@@">, layer, r.fx, r.fy);
    array_set(table, i++, row);
  }
  struct Globals : View {
    Globals() : View(Place::Global()) {}
    Field<"parallax"> parallax{*this};
  };
  // Assigned last, once every row is in place.
  Globals().parallax = table;
}

}  // namespace game::rooms
