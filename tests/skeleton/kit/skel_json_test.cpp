/*
 * Feeds skeleton JSON to the reader and checks either the data it builds or the error it reports.
 * Small helpers wrap a fragment in a valid document with two bones and two slots, so a damaged row
 * built with them is wrong in one place only. The table of damaged documents runs through one
 * parameterized test, in which Read must return null and Error must then hold the expected text.
 * Two further tests cover a region that the atlas lacks and a document that uses the main sections
 * together.
 */
#include "runtime/skeleton/kit/skel_json.h"

#include <gtest/gtest.h>

#include <string>

#include "skeleton/kit/skel_fixture.h"
#include "runtime/skeleton/kit/skel_atlas.h"

namespace {

// The order matters to the tests below: root is bone 0 and arm bone 1, and among the slots body is
// 0 and hand is 1.
const char* const kBones = R"("bones": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 20}])";
const char* const kSlots = R"("slots": [{"name": "body", "bone": "root"}, {"name": "hand", "bone": "arm"}])";

// The rest is pasted straight after the slots, so it must be empty or begin with its own comma.
std::string Doc(const std::string& rest) { return std::string("{") + kBones + "," + kSlots + rest + "}"; }

// Puts one attachment, named "a", on the given slot of the default skin. The attachment text is
// itself a JSON object; the closing brackets are added here.
std::string Skin(const std::string& slot, const std::string& attachment) {
  return Doc(R"(, "skins": [{"name": "default", "attachments": {")" + slot + R"(": {"a": )" + attachment + "}}}]");
}

// The body is the whole object of an animation named "walk", which is why timeline errors can be
// expected to name that animation.
std::string Anim(const std::string& body) { return Doc(R"(, "animations": {"walk": )" + body + "}"); }

struct Damaged {
  const char* what;
  // Owns its text, because the helpers return temporaries that a plain pointer would outlive.
  std::string json;
  const char* message;  // part of the error the reader must give
};

// Many rows sit just past a limit. Three vertices allow triangle indices 0 to 2, so 3 fails. The
// weighted list 1, 7, 0, 0, 1 reads as one bone, index 7, x, y and weight, and there are only two
// bones. In the last draw order row body moves from place 0 to 1 while hand stays at 1, so both
// claim one place. The bezier row puts a handle at time 2 in a segment that runs from 0 to 1.
const Damaged kDamaged[] = {
    {"not JSON", "{\"bones\": [", "not JSON"},
    {"text after the document", Doc("") + " {}", "after its end"},
    {"top level not an object", "[1, 2]", "expected an object"},
    {"bones not an array", R"({"bones": {"name": "root"}})", "must be an array"},
    {"no bones", R"({"bones": []})", "at least one bone"},
    {"bone without name", R"({"bones": [{"x": 1}]})", "\"name\" missing"},
    {"name of the wrong type", R"({"bones": [{"name": 5}]})", "must be a string"},
    {"number of the wrong type", R"({"bones": [{"name": "root", "x": "far"}]})", "\"x\" must be a number"},
    {"root with a parent", R"({"bones": [{"name": "root", "parent": "root"}]})", "has no parent"},
    {"second root", R"({"bones": [{"name": "root"}, {"name": "b"}]})", "only the first bone"},
    {"parent later in the list (a cycle)",
     R"({"bones": [{"name": "root"}, {"name": "a", "parent": "b"}, {"name": "b", "parent": "a"}]})",
     "bone \"a\": parent \"b\" is not an earlier bone"},
    {"bone named twice", R"({"bones": [{"name": "root"}, {"name": "root", "parent": "root"}]})", "name used twice"},
    {"unknown inherit mode", R"({"bones": [{"name": "root", "transform": "sideways"}]})", "unknown transform mode"},
    {"slot on a missing bone", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "leg"}]})",
     "slot \"s\": bone \"leg\" not found"},
    {"bad colour", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "color": "ff00zz00"}]})",
     "not hexadecimal"},
    {"unknown blend", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "blend": "glow"}]})",
     "unknown blend mode"},
    {"skin on a missing slot", Skin("foot", "{}"), "slot \"foot\" not found"},
    {"unknown attachment type", Skin("body", R"({"type": "hologram"})"), "unknown attachment type"},
    {"mesh triangle index past the vertices",
     Skin("body", R"({"type": "mesh", "uvs": [0,0, 1,0, 1,1], "vertices": [0,0, 1,0, 1,1], "triangles": [0,1,3]})"),
     "triangle index out of range"},
    {"mesh triangles not in threes",
     Skin("body", R"({"type": "mesh", "uvs": [0,0, 1,0, 1,1], "vertices": [0,0, 1,0, 1,1], "triangles": [0,1]})"),
     "multiple of 3"},
    {"weighted vertex on a missing bone",
     Skin("body", R"({"type": "boundingbox", "vertexCount": 1, "vertices": [1, 7, 0, 0, 1]})"),
     "bone index out of range"},
    {"weighted vertices cut short",
     Skin("body", R"({"type": "boundingbox", "vertexCount": 2, "vertices": [1, 0, 0, 0, 1]})"), "end early"},
    {"weighted bone count too large",
     Skin("body", R"({"type": "boundingbox", "vertexCount": 1, "vertices": [99999999, 0, 0, 0, 1]})"),
     "bad bone count"},
    {"vertex count out of range", Skin("body", R"({"type": "boundingbox", "vertexCount": 100000000})"),
     "vertex count out of range"},
    {"clipping end on a missing slot",
     Skin("body", R"({"type": "clipping", "end": "tail", "vertexCount": 1, "vertices": [0, 0]})"),
     "end slot \"tail\" not found"},
    {"timeline of a missing bone", Anim(R"({"bones": {"leg": {"rotate": [{"time": 0}]}}})"),
     "animation \"walk\": bone \"leg\": bone not found"},
    {"timeline of a missing slot", Anim(R"({"slots": {"tail": {"attachment": []}}})"), "slot not found"},
    {"keys out of time order", Anim(R"({"bones": {"arm": {"rotate": [{"time": 1}, {"time": 0.5}]}}})"),
     "keys out of time order"},
    {"negative key time", Anim(R"({"bones": {"arm": {"translate": [{"time": -1}]}}})"), "negative key time"},
    {"bezier handle outside its segment",
     Anim(R"({"bones": {"arm": {"rotate": [{"time": 0, "curve": [2, 0, 0.5, 1]}, {"time": 1}]}}})"),
     "bezier handle"},
    {"event not declared", Anim(R"({"events": [{"time": 0, "name": "step"}]})"), "event \"step\" not found"},
    {"draw order offset past the end",
     Anim(R"({"drawOrder": [{"time": 0, "offsets": [{"slot": "body", "offset": 5}]}]})"), "out of range"},
    {"draw order puts two slots in one place",
     Anim(R"({"drawOrder": [{"time": 0, "offsets": [{"slot": "body", "offset": 1}, {"slot": "hand", "offset": 0}]}]})"),
     "out of range"},
    {"integer that is not whole", Doc(R"(, "events": {"e": {"int": 1.5}})"), "must be an integer"},
};

class DamagedSkeleton : public testing::TestWithParam<Damaged> {};

TEST_P(DamagedSkeleton, FailsWithMessage) {
  const Damaged& c = GetParam();
  // No atlas is needed, since these rows fail on the document itself.
  skel::SkeletonJson reader(nullptr);
  EXPECT_EQ(reader.Read(c.json.data(), c.json.size()), nullptr) << c.what;
  // Error is read from the same reader after the failed Read. A substring is enough, so the reader
  // may add where the fault lies.
  EXPECT_NE(reader.Error().find(c.message), std::string::npos) << c.what << ": " << reader.Error();
}

INSTANTIATE_TEST_SUITE_P(Skeleton, DamagedSkeleton, testing::ValuesIn(kDamaged));

TEST(SkeletonJson, RegionMissingFromTheAtlasFails) {
  std::string error;
  // The atlas is valid but holds only a region called "other", while Skin names its attachment
  // "a". The atlas is declared before the reader that is given a pointer to it, so it also
  // outlives that reader.
  auto atlas = skel::Atlas::Read("page.png\nsize: 8, 8\nother\n  xy: 0, 0\n  size: 8, 8\n", "", nullptr, {}, &error);
  ASSERT_NE(atlas, nullptr) << error;
  const std::string json = Skin("body", R"({"width": 8, "height": 8})");
  skel::SkeletonJson reader(atlas.get());
  EXPECT_EQ(reader.Read(json.data(), json.size()), nullptr);
  EXPECT_NE(reader.Error().find("region \"a\" not found in the atlas"), std::string::npos) << reader.Error();
}

TEST(SkeletonJson, ReadsEverySection) {
  // Skins are written here as an object keyed by name, whereas Skin uses an array of named
  // entries; the reader takes both forms. With no atlas given, the region "torso" is accepted
  // without a lookup.
  auto data = skel_test::ReadSkeleton(Doc(R"(,
    "skeleton": {"width": 40, "height": 30},
    "skins": {"default": {"body": {"torso": {"width": 8, "height": 4}, "hit": {"type": "boundingbox",
              "vertexCount": 3, "vertices": [0,0, 1,0, 0,1]}}},
              "red": {"hand": {"glove": {"type": "mesh", "uvs": [0,0, 1,0, 1,1], "vertices": [0,0, 1,0, 1,1],
                                         "triangles": [0,1,2], "hull": 3}}}},
    "events": {"step": {"int": 3, "string": "left"}},
    "animations": {
      "walk": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 10}, {"time": 2, "value": 20}],
                                 "ik": [{"time": 9}]}},
               "events": [{"time": 0.5, "name": "step"}, {"time": 1.5, "name": "step", "string": "right"}]},
      "idle": {"slots": {"body": {"attachment": [{"time": 0.25, "name": null}], "rgba": [{"color": "ff000080"}]}},
               "drawOrder": [{"time": 1, "offsets": [{"slot": "body", "offset": 1}]}]}})"));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->width, 40);
  ASSERT_EQ(data->skins.size(), 2u);
  ASSERT_NE(data->defaultSkin, nullptr);
  // Find takes the slot's index and the attachment's name: 0 is body here, and 1 is hand in the
  // next check.
  EXPECT_EQ(data->defaultSkin->Find(0, "hit")->kind, skel::AttachmentKind::kBoundingBox);
  EXPECT_EQ(data->FindSkin("red")->Find(1, "glove")->triangles.size(), 3u);
  // Animations keep file order; unsupported timelines are skipped, not misread.
  ASSERT_EQ(data->animations.size(), 2u);
  // In the text "walk" comes before "idle", so a reader that sorted by name would swap the two.
  const skel::Animation& walk = data->animations[0];
  EXPECT_EQ(walk.name, "walk");
  // The last rotate key is at 2. The skipped "ik" timeline has a key at 9, which must not lengthen
  // the animation.
  EXPECT_FLOAT_EQ(walk.duration, 2);
  // One timeline for the arm's rotation and one for the events; "ik" adds none.
  ASSERT_EQ(walk.timelines.size(), 2u);
  // The first rotate key gives its number as "angle" and the second as "value"; this is the second
  // key's 20.
  EXPECT_FLOAT_EQ(walk.timelines[0].values[1], 20);
  const skel::Timeline* events = walk.EventTimeline();
  ASSERT_NE(events, nullptr);
  // The key at 0.5 gives only a name, so its number and string come from the event's declaration.
  EXPECT_EQ(events->events[0].intValue, 3);
  EXPECT_EQ(events->events[0].stringValue, "left");
  // The flag tells a string set on the key from one taken over from the declaration, so it stays
  // false although stringValue is "left".
  EXPECT_FALSE(events->events[0].hasString);
  EXPECT_EQ(events->events[1].stringValue, "right");
  const skel::Animation& idle = data->animations[1];
  // The draw order key at 1 is the latest here, after the attachment key at 0.25, so draw order
  // keys count towards the duration too.
  EXPECT_FLOAT_EQ(idle.duration, 1);
  // A null attachment name, which shows nothing in the slot, is stored as an empty string.
  EXPECT_EQ(idle.timelines[0].names[0], "");
  // The fourth value is alpha: the last two digits, 80 in hexadecimal, are 128 of 255.
  EXPECT_FLOAT_EQ(idle.timelines[1].values[3], 128.0f / 255.0f);
  // Body moves from place 0 to 1, and hand, which the key does not mention, fills the place left
  // free at 0.
  EXPECT_EQ(idle.timelines[2].orders[0], (std::vector<int>{1, 0}));
}

}  // namespace
