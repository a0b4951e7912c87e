// The live-wallpaper link's packets and configuration: packets cut from a byte
// stream, their handling (refused structures, ignored types, the configuration
// struct replaced), the configuration-definition reader and the script side,
// which on this platform only says it is not supported.
#include <algorithm>
#include <string>

#include "io/io_test_support.h"
#include "runtime/io/json_convert.h"
#include "runtime/net/builtins/wallpaper_builtins.h"
#include "runtime/net/wallpaper/wallpaper_config.h"
#include "runtime/net/wallpaper/wallpaper_packets.h"
#include "runtime/script/builtin_variables.h"
#include "runtime/value/gc.h"
#include "runtime/value/struct.h"
#include "support/capture_console.h"

namespace {

using namespace io_test;

// Joins one frame per text into a single byte run, the shape in which several packets can arrive
// in one read. The length comes from strlen, so a text ends at its first zero byte, and an empty
// text still adds a frame of its own.
std::vector<uint8_t> Packets(std::initializer_list<const char*> texts) {
  std::vector<uint8_t> out;
  for (const char* t : texts) {
    const std::vector<uint8_t> one = LiveWallpaper_Frame(t, uint32_t(std::strlen(t)));
    out.insert(out.end(), one.begin(), one.end());
  }
  return out;
}

TEST(WallpaperPackets, TwoInOneReadComeOutInOrder) {
  WallpaperPacketReader reader;
  // The empty text in the middle tells two results of Next apart: true with an empty text is a
  // packet, false means nothing whole is left. A reader that took a length of zero for the end
  // would never give out the third packet.
  const std::vector<uint8_t> bytes = Packets({"{\"a\":1}", "", "{\"b\":2}"});
  ASSERT_TRUE(reader.Append(bytes.data(), bytes.size()));
  std::string text;
  std::vector<std::string> seen;
  while (reader.Next(&text)) seen.push_back(text);
  EXPECT_EQ(seen, (std::vector<std::string>{"{\"a\":1}", "", "{\"b\":2}"}));
  EXPECT_EQ(reader.Held(), 0u);
}

TEST(WallpaperPackets, APacketSplitOverReadsWaitsForItsRest) {
  const std::vector<uint8_t> bytes = Packets({"{\"type\":\"ping\"}"});
  // The text is 15 bytes behind a 4-byte length. A cut at 1 splits the length itself, 4 ends
  // exactly behind it with no text yet, and 10 leaves 6 of the 15 bytes. In each case Next must
  // answer false and lose nothing, so that the rest completes the same packet.
  for (size_t cut : {size_t(1), size_t(4), size_t(10)}) {
    WallpaperPacketReader reader;
    std::string text;
    ASSERT_TRUE(reader.Append(bytes.data(), cut));
    EXPECT_FALSE(reader.Next(&text)) << cut;
    ASSERT_TRUE(reader.Append(bytes.data() + cut, bytes.size() - cut));
    ASSERT_TRUE(reader.Next(&text)) << cut;
    EXPECT_EQ(text, "{\"type\":\"ping\"}");
  }
}

TEST(WallpaperPackets, ASteadyStreamKeepsOnlyWhatIsNotTakenYet) {
  // Reads of a packet and a half: none ends on a packet boundary.
  const std::vector<uint8_t> one = Packets({"{\"type\":\"ping\"}"});
  std::vector<uint8_t> stream;
  for (int i = 0; i < 300; ++i) stream.insert(stream.end(), one.begin(), one.end());
  // One frame is 19 bytes, so a read is 19 + 9 = 28. The 300 frames make 5700 bytes: 203 full
  // reads and a last one of 16, which is why the append below takes the smaller of the two sizes.
  const size_t read = one.size() + one.size() / 2;
  WallpaperPacketReader reader;
  std::string text;
  int packets = 0;
  for (size_t at = 0; at < stream.size(); at += read) {
    ASSERT_TRUE(reader.Append(stream.data() + at, std::min(read, stream.size() - at)));
    while (reader.Next(&text)) ++packets;
    // The bound is 56 bytes however far the stream has run. A reader that kept packets already
    // taken would hold 84 bytes after the third read and fail here, while Held alone would not
    // show it.
    EXPECT_LE(reader.Stored(), 2 * read) << at;
  }
  EXPECT_EQ(packets, 300);
  EXPECT_EQ(reader.Held(), 0u);
}

TEST(WallpaperPackets, AnOverlongPacketIsRefused) {
  WallpaperPacketReader reader;
  // The length bytes are all ones, the largest a 32-bit field can hold. Append itself reports the
  // refusal, so the caller learns of it without calling Next, and Next then has no packet to give.
  const uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0xFF, '{'};
  EXPECT_FALSE(reader.Append(huge, sizeof huge));
  std::string text;
  EXPECT_FALSE(reader.Next(&text));
  // Behind a good packet the long one is found as soon as its length is there.
  WallpaperPacketReader second;
  std::vector<uint8_t> bytes = Packets({"{}"});
  bytes.insert(bytes.end(), huge, huge + 4);
  // This append succeeds although the bad length is already among its bytes, because the good
  // packet in front has not been taken. Next still delivers that one, and from then on a single
  // further byte is enough for Append to fail.
  ASSERT_TRUE(second.Append(bytes.data(), bytes.size()));
  EXPECT_TRUE(second.Next(&text));
  EXPECT_FALSE(second.Append(huge, 1));
}

class WallpaperConfig : public ::testing::Test {
 protected:
  void SetUp() override { EnableRaising(); }
  // The three globals are plain pointers to things a test made, one of them a string on the test's
  // stack. Clearing them keeps the next test from reaching a dead object, and gives the tests that
  // need no configuration struct their starting state.
  void TearDown() override {
    g_LiveWallpaperConfig = nullptr;
    g_LiveWallpaperSubscriptionData = nullptr;
    g_LiveWallpaperConfigText = nullptr;
  }
  // The result and the error text are separate answers: a packet that is ignored counts as handled
  // and leaves the text empty, so a test that cares about the difference passes `ok`.
  static std::string Handle(const char* text, bool* ok = nullptr) {
    std::string error;
    const bool handled = LiveWallpaper_HandlePacket(text, &error);
    if (ok != nullptr) *ok = handled;
    return error;
  }
  // A struct whose member "value" holds an empty struct.
  static QkObjectBase* Holder() {
    QkObjectBase* holder = Struct_New();
    holder->AddObjectMember("value", Struct_New(), 0);
    return holder;
  }
  // Gives -1 for a null struct, a missing member or a value that is not a real, so a wrong result
  // fails the comparison and does not crash the test. Expected numbers must therefore not be -1.
  static double Number(QkObjectBase* o, const char* name) {
    const RValue* v = o != nullptr ? o->FindMember(name) : nullptr;
    return v != nullptr && RValue_Kind(v) == VALUE_REAL ? v->real : -1;
  }
};

// Only text that does not parse and a top level that is no object are refused. A type that is
// missing, unknown or not a string passes as handled with no error.
TEST_F(WallpaperConfig, PacketsThatAreNoObjectAreRefusedWithTheirReason) {
  const struct {
    const char* text;
    bool ok;
    const char* error;
  } cases[] = {
      {"{not json", false, "JSON parse error of packet."},
      {"[1, 2]", false, "Unsupported structure of packet."},
      {"null", false, "Unsupported structure of packet."},
      {"{\"type\": 3, \"value\": {}}", true, ""},
      {"{\"type\": \"something_else\"}", true, ""},
      {"{\"value\": {}}", true, ""},
      // Without a configuration struct an update changes nothing.
      {"{\"type\": \"config_update\", \"value\": {\"a\": 1}}", true, ""},
  };
  for (const auto& c : cases) {
    bool ok = false;
    EXPECT_EQ(Handle(c.text, &ok), c.error) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
}

TEST_F(WallpaperConfig, AnUpdateReplacesTheConfigurationValue) {
  QkObjectBase* config = Holder();
  QkObjectBase* data = Holder();
  GCOwnerScope keepConfig(config);
  g_LiveWallpaperConfig = config;
  g_LiveWallpaperSubscriptionData = data;
  EXPECT_EQ(Handle("{\"type\": \"config_update\", \"value\": {\"speed\": 3}}"), "");
  // The member is looked up again after each packet, since an update puts a new struct in its
  // place; a pointer kept from before the packet would show the old values.
  EXPECT_EQ(Number(config->FindMember("value")->obj, "speed"), 3);
  EXPECT_EQ(Handle("{\"type\": \"subscription_data\", \"value\": {\"cpu\": 40}}"), "");
  EXPECT_EQ(Number(data->FindMember("value")->obj, "cpu"), 40);
  // "connected" with a value updates too; a value that is no object is refused.
  EXPECT_EQ(Handle("{\"type\": \"connected\", \"value\": {\"speed\": 4}}"), "");
  EXPECT_EQ(Number(config->FindMember("value")->obj, "speed"), 4);
  EXPECT_EQ(Handle("{\"type\": \"config_update\", \"value\": 5}"),
            "Error in LiveWallpaper config update. Expected object as argument.");
  // config_reset applies the stored text again.
  std::string stored = "{\"speed\": 9}";
  // The global points at the local string, so assigning to `stored` further down changes what the
  // next config_reset parses without setting the global again. The speed goes from 4 to 9 here,
  // which shows that the text was applied.
  g_LiveWallpaperConfigText = &stored;
  EXPECT_EQ(Handle("{\"type\": \"config_reset\"}"), "");
  EXPECT_EQ(Number(config->FindMember("value")->obj, "speed"), 9);
  stored = "{broken";
  EXPECT_EQ(Handle("{\"type\": \"config_reset\"}"), "JSON parse error of LiveWallpaper config update.");
}

// Parses a definition and reads it into a new struct; the error text, if any.
std::string Read(const char* json, QkObjectBase** out) {
  RValue definition;
  RValue_SetUndefined(&definition);
  EXPECT_TRUE(Json_Parse(&definition, json)) << json;
  *out = Struct_New();
  // ErrorOf hands back the raised text, or an empty one, so the definition is freed on both paths.
  // The struct in `out` is inspected after that, so what was read into it must not depend on the
  // parsed definition staying alive.
  std::string error = script_test::ErrorOf([&] { LiveWallpaper_ReadConfigDefinition(*out, &definition); });
  RValue_Free(&definition);
  return error;
}

TEST_F(WallpaperConfig, DefinitionsBecomeStructsOfNamedValues) {
  QkObjectBase* target = nullptr;
  // The section turns into a nested struct holding its children. The entry without a name and the
  // one without a value are passed over without an error, so neither stops the others from being
  // read.
  EXPECT_EQ(Read(R"([{"type": "section", "name": "colours",
                     "children": [{"name": "speed", "value": 2}, {"name": "on", "value": true}]},
                    {"name": "title", "value": "lake"},
                    {"value": 7},
                    {"name": "empty"}])",
                 &target),
            "");
  const RValue* colours = target->FindMember("colours");
  ASSERT_NE(colours, nullptr);
  ASSERT_EQ(RValue_Kind(colours), VALUE_OBJECT);
  EXPECT_EQ(Number(colours->obj, "speed"), 2);
  // The kind is checked and not the number, because a JSON true has to stay a boolean; Number
  // would give -1 for it.
  EXPECT_EQ(RValue_Kind(colours->obj->FindMember("on")), VALUE_BOOL);
  EXPECT_EQ(TextOf(*target->FindMember("title")), "lake");
  EXPECT_EQ(target->FindMember("empty"), nullptr);
}

TEST_F(WallpaperConfig, DefinitionsBreakingTheRulesRaiseTheirError) {
  // A member that is no object is refused at the top level and inside a section with the same
  // text. The kind in the last two messages is that of the offending value: 2 for the array, 6 for
  // the object.
  const struct {
    const char* json;
    const char* error;
  } cases[] = {
      {R"([{"type": "section", "name": "s", "children": 4}])",
       "Error in LiveWallpaper config definition. Expected array in children property in section."},
      {R"([3])", "Error in LiveWallpaper config definition. Array members should be objects."},
      {R"([{"type": "section", "name": "s", "children": [1]}])",
       "Error in LiveWallpaper config definition. Array members should be objects."},
      {R"([{"name": "list", "value": [1]}])",
       "Error in LiveWallpaper config definition. Unsupported value of property 'list' of kind '2'."},
      {R"([{"name": "thing", "value": {}}])",
       "Error in LiveWallpaper config definition. Unsupported value of property 'thing' of kind '6'."},
  };
  for (const auto& c : cases) {
    QkObjectBase* target = nullptr;
    EXPECT_EQ(Read(c.json, &target), c.error) << c.json;
  }
}

TEST_F(WallpaperConfig, ScriptsAreToldLiveWallpapersAreNotSupported) {
  CaptureConsole console;
  const BuiltinGroup rows = Wallpaper_Builtins();
  // The count is fixed here because the expected console text at the end relies on it: two
  // functions and two variables, one line each, make the four lines.
  ASSERT_EQ(rows.count, 2u);
  for (size_t k = 0; k < rows.count; ++k) {
    Result r = Call(rows.rows[k].function, {Real(1)});
    EXPECT_EQ(r.kind(), VALUE_UNDEFINED) << rows.rows[k].name;
  }
  // The two read-only variables say the same and yield no value.
  if (BuiltinVariable_Find("wallpaper_config") < 0) BuiltinVariable_Init();
  for (const char* name : {"wallpaper_config", "wallpaper_subscription_data"}) {
    const int32_t index = BuiltinVariable_Find(name);
    ASSERT_GE(index, 0) << name;
    // Having no setter is what makes the variable read-only.
    EXPECT_EQ(g_BuiltinVariables[index].setter, nullptr) << name;
    RValue out;
    RValue_SetUndefined(&out);
    EXPECT_FALSE(g_BuiltinVariables[index].getter(nullptr, INT32_MIN, &out)) << name;
  }
  std::string expected;
  for (int k = 0; k < 4; ++k) expected += "LiveWallpaper is not supported on the current platform!\n";
  EXPECT_EQ(console.text, expected);
}

}  // namespace
