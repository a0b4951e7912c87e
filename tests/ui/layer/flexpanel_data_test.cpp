// Flexpanel data: node trees built from structs and JSON text, written back
// out, the key forms (lengths, names), unknown keys and bad kinds, and the
// "layerElements" entries of panels.
#include "builtins/builtin_test_support.h"
#include "runtime/script/variable_access.h"
#include "runtime/sequence/sequence_manager.h"
#include "runtime/sprite/sprite.h"
#include "runtime/ui/flexpanel_nodes.h"
#include "runtime/ui/layer/flexpanel_data.h"
#include "runtime/ui/layer/uilayer_container.h"
#include "runtime/value/instance.h"
#include "runtime/value/qk_object.h"
#include "runtime/value/struct.h"
#include "tests/ui/layer/uilr_fixture.h"

using namespace builtin_test;
using orvbuild::UilrNode;

namespace {

// A script measure function: records its arguments and self, answers 42 x 17.
std::vector<double> g_measureArgs;
// The self of the latest call. Like the argument list it is a global that the next call
// overwrites, so a test sees the last call and not a history.
CInstance* g_measureSelf = nullptr;
// Registered as a builtin and wrapped in a method by MeasureMethod, so the layout calls it as it
// would a script's function. The answer is the same for whatever size is offered, which lets a
// test tell the script's numbers from the engine's.
void Measure(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  g_measureSelf = self;
  g_measureArgs.clear();
  for (int i = 0; i < argc; ++i) g_measureArgs.push_back(QkGetReal(args, i));
  QkObjectBase* s = Struct_New();
  s->AddRealMember("width", 42, 0);
  s->AddRealMember("height", 17, 0);
  Result_SetObject(result, s);
}

// A test leaves no UI layers or flex nodes behind, so UILayer_Registry()[0] is the layer that the
// test itself has loaded. The helpers go through the script functions by name, which covers
// argument reading and error messages along with the data code.
class FlexPanelData : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpBuiltins();
    FlexPanel_Shutdown();
    // The function table may still hold the name from an earlier test, so it is looked up first; a
    // negative index means that it is not there.
    if (Function_FindBuiltin("test_flex_measure") < 0) Function_Add("test_flex_measure", Measure, -1, false);
  }
  static Held MeasureMethod() { return Call("method", {Undef(), Real(Function_FindBuiltin("test_flex_measure"))}); }
  void TearDown() override {
    // Layers point at flex nodes, so they are destroyed while those nodes still exist.
    kw::uilayer::UILayer_DestroyAll();
    FlexPanel_Shutdown();
  }
  // A node handle carries the id in the low 32 bits of its 64-bit payload; the cast to uint32_t
  // drops the upper half.
  static flex::Node* NodeOf(const Held& h) { return FlexPanel_NodeById(int32_t(uint32_t(h.v.i64))); }
  static Held FromJson(const char* json) { return Call("flexpanel_create_node", {Str(json)}); }
  // Runs the real export path, from node to struct to text, and the tests search that text or
  // compare two of them.
  static std::string Json(const Held& node) {
    Held s = Call("flexpanel_node_get_struct", {node.Copy()});
    return Text(Call("json_stringify", {s.Copy()}));
  }
};

TEST_F(FlexPanelData, LengthsNamesAndNumbersReachTheStyle) {
  Held n = FromJson(
      R"({"width": "50%", "height": "automatic", "minWidth": "12px", "maxWidth": 30, "margin": "auto",
          "marginInline": 5, "alignItems": "initial", "alignSelf": "baseline", "position": "absolute",
          "flexGrow": "2", "gap": 4, "paddingTop": "10%", "flexBasis": "auto", "display": "none",
          "name": "box"})");
  flex::Node* node = NodeOf(n);
  ASSERT_NE(node, nullptr);
  const flex::Style& s = node->GetStyle();
  // A length keeps its unit: "50%" is stored as 50 with Percent, not as the fraction 0.5.
  EXPECT_EQ(s.dimension[0].unit, flex::Unit::Percent);
  EXPECT_FLOAT_EQ(s.dimension[0].value, 50);
  EXPECT_EQ(s.dimension[1].unit, flex::Unit::Auto);
  EXPECT_EQ(s.minDimension[0].unit, flex::Unit::Point);
  EXPECT_FLOAT_EQ(s.minDimension[0].value, 12);
  EXPECT_FLOAT_EQ(s.maxDimension[0].value, 30);
  EXPECT_EQ(s.margin[flex::EdgeAll].unit, flex::Unit::Point);  // "auto" is no margin length
  EXPECT_FLOAT_EQ(s.margin[flex::EdgeAll].value, 0);
  // marginInline is written to left and right and not to start, as the check two lines further
  // down shows.
  EXPECT_FLOAT_EQ(s.margin[flex::EdgeLeft].value, 5);
  EXPECT_FLOAT_EQ(s.margin[flex::EdgeRight].value, 5);
  EXPECT_EQ(s.margin[flex::EdgeStart].unit, flex::Unit::Undefined);
  EXPECT_EQ(s.alignItems, flex::Align::Stretch);
  EXPECT_EQ(s.alignSelf, flex::Align::Auto);  // no such name: unchanged
  EXPECT_EQ(s.positionType, flex::PositionType::Absolute);
  EXPECT_FLOAT_EQ(s.flexGrow, 2);
  // "gap" is a gutter of its own, under the column and row gaps.
  EXPECT_FLOAT_EQ(s.gap[int(flex::Gutter::All)], 4);
  // NaN marks a gutter that was not set, which lets a lookup fall back to the all gap.
  EXPECT_TRUE(std::isnan(s.gap[int(flex::Gutter::Column)]));
  EXPECT_EQ(s.padding[flex::EdgeTop].unit, flex::Unit::Percent);
  EXPECT_EQ(s.flexBasis.unit, flex::Unit::Auto);
  EXPECT_EQ(s.display, flex::Display::None);
  EXPECT_EQ(Text(Call("flexpanel_node_get_name", {n.Copy()})), "box");
}

// Export leaves out a value that equals the default, so alignItems is missing from the text
// although the input names it.
TEST_F(FlexPanelData, ExportWritesOnlyWhatDiffersAndReadsBack) {
  Held n = FromJson(
      R"({"name": "root", "flexDirection": "row", "width": 200, "height": "25%", "alignItems": "stretch",
          "positionType": "absolute", "left": 7, "padding": 3,
          "nodes": [{"name": "a", "flexGrow": 1}, {"justifyContent": "space-between"}]})");
  const std::string json = Json(n);
  EXPECT_NE(json.find("\"flexDirection\":\"row\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"height\":\"25%\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"positionType\":\"absolute\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"left\":7"), std::string::npos) << json;
  EXPECT_NE(json.find("\"padding\":3"), std::string::npos) << json;
  EXPECT_EQ(json.find("alignItems"), std::string::npos) << json;  // stretch is the default
  EXPECT_EQ(json.find("layerElements"), std::string::npos) << json;  // a plain script node
  // The exported struct builds the same tree again.
  Held s = Call("flexpanel_node_get_struct", {n.Copy()});
  Held copy = Call("flexpanel_create_node", {s.Copy()});
  // Comparing the two texts covers all exported keys at once, since a key lost, gained or changed
  // in the copy changes the text. It relies on the keys coming out in the same order.
  EXPECT_EQ(Json(copy), json);
  ASSERT_EQ(NodeOf(copy)->ChildCount(), 2u);
  EXPECT_FLOAT_EQ(NodeOf(copy)->Child(0)->GetStyle().flexGrow, 1);
}

// A whole percentage is written without decimals and others with two: 50 gives 50%, 12.5 gives
// 12.50%. The two large rows are whole as well, but 3e9 is above 2147483647, the int32 limit, so a
// test for wholeness that goes through an int32 would not do.
TEST_F(FlexPanelData, PercentagesExportAsWholeNumbersOrAsARealsText) {
  struct Case {
    const char* width;
    const char* exported;
  };
  const Case cases[] = {{"50%", "\"width\":\"50%\""}, {"12.5%", "\"width\":\"12.50%\""},
                        {"33.3%", "\"width\":\"33.30%\""}, {"-4%", "\"width\":\"-4%\""},
                        // Whole, but past what an int32 holds.
                        {"3e9%", "\"width\":\"3000000000%\""}, {"-3e9%", "\"width\":\"-3000000000%\""}};
  for (const Case& c : cases) {
    Held n = FromJson((std::string(R"({"width": ")") + c.width + "\"}").c_str());
    const std::string json = Json(n);
    EXPECT_NE(json.find(c.exported), std::string::npos) << c.width << " " << json;
  }
}

// Some rows also fix how data is checked. The one with 'middlecentre' has no spriteIndex either,
// so the anchor is read before the required sprite. Of two unknown keys, the child's must be
// named. Element types are case-sensitive: 'sprite' is refused and 'Sprite' accepted. An element
// that is no struct counts as having an empty type, while a struct without the key gets a message
// of its own.
TEST_F(FlexPanelData, BadDataIsAScriptError) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {R"({"data": 3})", "flexpanel data must be a struct"},
      {R"({"nodes": 3})", "'nodes' property in flexpanel data must be an array"},
      {R"({"layerElements": {}})", "'layerElements' property in flexpanel data must be an array"},
      {R"({"hadOverflow": 1})", "unknown flexpanel style key hadOverflow"},
      {R"({"bogus": 1, "nodes": [{"alsoBogus": 2}]})", "unknown flexpanel style key alsoBogus"},
      {R"({"width": )", "json parsing error - "},
      {R"({"layerElements": [{"type": "sprite"}]})", "Unknown layer element type 'sprite' in flexpanel element data"},
      {R"({"layerElements": [3]})", "Unknown layer element type '' in flexpanel element data"},
      {R"({"layerElements": [{"spriteIndex": 0}]})", "Required key 'type' missing in flexpanel struct"},
      {R"({"layerElements": [{"type": "Sprite", "flexAnchor": "middlecentre"}]})",
       "Invalid enum constant 'middlecentre' in flexpanel struct"},
      {R"({"layerElements": [{"type": "Sprite"}]})", "Required key 'spriteIndex' missing in flexpanel struct"},
      {R"({"layerElements": [{"type": "Sprite", "spriteIndex": 9999}]})", "invalid reference"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // A search and not an equality, because the full message can have more text around this part,
    // such as the parser's details after 'json parsing error - '.
    const std::string error = ErrorOf("flexpanel_create_node", {Str(c.json)});
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// Number keys take any kind the number conversion reads, JSON texts with a
// leading sign or point included, and raise that conversion's messages.
TEST_F(FlexPanelData, NumberKeysReadTheirValueAsANumberConversion) {
  Held n = FromJson(R"({"flexShrink": "-1", "aspectRatio": ".5", "borderWidth": " 2", "flexGrow": true})");
  const flex::Style& s = NodeOf(n)->GetStyle();
  EXPECT_FLOAT_EQ(s.flexShrink, -1);
  EXPECT_FLOAT_EQ(s.aspectRatio, 0.5f);
  EXPECT_FLOAT_EQ(s.border[flex::EdgeAll], 2);
  EXPECT_FLOAT_EQ(s.flexGrow, 1);
  const struct {
    const char* json;
    const char* error;
  } cases[] = {
      {R"({"flex": "abc"})", "unable to convert string \"abc\" to number"},
      {R"({"gap": [1]})", "REAL argument incorrect type array"},
      {R"({"flexGrow": {}})", "REAL argument incorrect type struct"},
  };
  for (const auto& c : cases) {
    const std::string error = ErrorOf("flexpanel_create_node", {Str(c.json)});
    EXPECT_NE(error.find(c.error), std::string::npos) << c.json << ": " << error;
  }
}

// Only a plain struct is node data: on import anything else raises, and the
// setter leaves the data struct as it was.
TEST_F(FlexPanelData, DataIsAStructOnly) {
  // A method, a weak reference and an instance all have the object kind, as the assertion in the
  // loop confirms. A check of the kind alone would let them through, so the import has to look at
  // what sort of object it is given.
  Held method = MeasureMethod();
  Held weak = Call("weak_ref_create", {Call("json_parse", {Str("{}")}).Copy()});
  CInstance* instance = new CInstance(0, 0, 100001, 0, false);
  Held self(script_test::Obj(instance));
  for (Held* value : {&method, &weak, &self}) {
    ASSERT_EQ(RValue_Kind(value->get()), uint32_t(VALUE_OBJECT));
    Held desc = Call("json_parse", {Str("{}")});
    desc->obj->AddObjectMember("data", value->v.obj, 0);
    EXPECT_EQ(ErrorOf("flexpanel_create_node", {desc.Copy()}), "flexpanel data must be a struct");

    Held node = Call("flexpanel_create_node", {});
    // A new node already has a data struct, so there is something to compare with after the
    // refused set. Pointers are compared, so an equal copy in its place would fail.
    Held data = Call("flexpanel_node_get_data", {node.Copy()});
    Call("flexpanel_node_set_data", {node.Copy(), value->Copy()});
    EXPECT_EQ(Call("flexpanel_node_get_data", {node.Copy()})->obj, data->obj);
  }
  // self is destroyed at the end of the test, after the delete below, so it has to let go of the
  // instance here.
  RValue_Free(self.get());
  delete instance;
}

// The whole message is compared here. The table sizes are read at run time, so the rows stay right
// when the number of sprites or sequences changes, as long as 9999 is past the end.
TEST_F(FlexPanelData, BadSpriteAndSequenceReferencesNameTheTableSize) {
  const struct {
    const char* json;
    const char* type;
    int32_t slots;
  } cases[] = {
      {R"({"layerElements": [{"type": "Sprite", "spriteIndex": 9999}]})", "sprite", Sprite_Count()},
      {R"({"layerElements": [{"type": "Sequence", "sequenceIndex": 9999}]})", "sequence",
       SequenceManager::Capacity()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf("flexpanel_create_node", {Str(c.json)}),
              std::string("flexpanel_create_node argument 1 invalid reference to (") + c.type +
                  ") - requested 9999 max is " + std::to_string(c.slots));
  }
}

TEST_F(FlexPanelData, DataAndMeasureFunctionSlots) {
  Held n = Call("flexpanel_create_node", {});
  Held d1 = Call("flexpanel_node_get_data", {n.Copy()});
  Held d2 = Call("flexpanel_node_get_data", {n.Copy()});
  ASSERT_EQ(RValue_Kind(d1.get()), uint32_t(VALUE_OBJECT));
  // Two reads give the same struct and not two copies, so what a script stores in it is there on
  // the next read.
  EXPECT_EQ(d1->obj, d2->obj);
  Held other = Call("json_parse", {Str(R"({"hp": 3})")});
  Call("flexpanel_node_set_data", {n.Copy(), other.Copy()});
  Call("flexpanel_node_set_data", {n.Copy(), Real(4)});  // ignored
  EXPECT_EQ(Call("flexpanel_node_get_data", {n.Copy()})->obj, other->obj);
  EXPECT_NE(Json(n).find("\"hp\":3"), std::string::npos) << Json(n);
  EXPECT_EQ(RValue_Kind(Call("flexpanel_node_get_measure_function", {n.Copy()}).get()), uint32_t(VALUE_UNDEFINED));
  // Two reasons give the same message: a value that is no function, and a node that has children.
  // The second applies even to undefined, which a leaf accepts without an error.
  EXPECT_EQ(ErrorOf("flexpanel_node_set_measure_function", {n.Copy(), Str("nope")}),
            "Unable to set measure function on flexpanel node");
  Held child = Call("flexpanel_create_node", {});
  Call("flexpanel_node_insert_child", {n.Copy(), child.Copy(), Real(0)});
  EXPECT_EQ(ErrorOf("flexpanel_node_set_measure_function", {n.Copy(), Undef()}),
            "Unable to set measure function on flexpanel node");
  EXPECT_EQ(ErrorOf("flexpanel_node_set_measure_function", {child.Copy(), Undef()}), "");
}

// Exports a panel loaded from a layer image through the same script call as a plain node. Record
// numbers come out as script values: anchor 4 as the name MiddleCentre, stretchWidth 1 as true.
TEST_F(FlexPanelData, UILayerTreesExportTheirElements) {
  UilrReset reset;
  UilrNode sprite = Leaf(5, 3);
  sprite.flex.anchor = 4;
  sprite.flex.stretchWidth = 1;
  UilrNode text = Leaf(6, 0);
  text.text = "Hi";
  const UilrImage image = BuildUilr({Layer("hud", {Panel({sprite, text}, "row")})});
  ASSERT_TRUE(image.Load());
  const auto* layer = kw::uilayer::UILayer_Registry()[0].get();
  Held node = Call("flexpanel_node_get_child", {Real(FlexPanel_GetNodeId(layer->node)), Str("row")});
  const std::string json = Json(node);
  EXPECT_NE(json.find("\"type\":\"Sprite\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"flexAnchor\":\"MiddleCentre\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"flexStretchWidth\":true"), std::string::npos) << json;
  EXPECT_NE(json.find("\"elementOrder\":10"), std::string::npos) << json;
  EXPECT_NE(json.find("\"textText\":\"Hi\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"elementId\":-1"), std::string::npos) << json;
  EXPECT_NE(json.find("\"clipContent\":false"), std::string::npos) << json;
}

// A tree made by a script has no panels until it joins a UI layer. The insert must then attach one
// to the child and to its own child, and lay the layer out at once, so that the width of 40 can be
// read without a separate layout call.
TEST_F(FlexPanelData, NodesInsertedIntoAUILayerGetPanelsAndAreLaidOut) {
  UilrReset reset;
  const UilrImage image = BuildUilr({Layer("hud", {Leaf(5)})});
  ASSERT_TRUE(image.Load());
  auto* layer = kw::uilayer::UILayer_Registry()[0].get();
  Held child = FromJson(R"({"width": 40, "height": 10, "nodes": [{"width": 5, "height": 5}]})");
  ASSERT_EQ(kw::uilayer::UILayerContainer::OwnerOf(NodeOf(child)), nullptr);
  EXPECT_EQ(ErrorOf("flexpanel_node_insert_child", {Real(FlexPanel_GetNodeId(layer->node)), child.Copy(), Real(0)}), "");
  EXPECT_NE(kw::uilayer::UILayerContainer::OwnerOf(NodeOf(child)), nullptr);
  EXPECT_NE(kw::uilayer::UILayerContainer::OwnerOf(NodeOf(child)->Child(0)), nullptr);
  EXPECT_TRUE(layer->laidOut);
  Held pos = Call("flexpanel_node_layout_get_position", {child.Copy()});
  EXPECT_EQ(GetMember(pos.v, "width")->real, 40.0);
  // A script tree outside any UI layer keeps its nodes bare.
  Held a = Call("flexpanel_create_node", {}), b = Call("flexpanel_create_node", {});
  Call("flexpanel_node_insert_child", {a.Copy(), b.Copy(), Real(0)});
  EXPECT_EQ(kw::uilayer::UILayerContainer::OwnerOf(NodeOf(b)), nullptr);
}

TEST_F(FlexPanelData, ANeverLaidOutUILayerIsLaidOutWhenAPositionIsAsked) {
  UilrReset reset;
  UilrNode panel = Panel({}, "bar");
  panel.style.sizes[0] = {30, 1};
  panel.style.sizes[1] = {20, 1};
  const UilrImage image = BuildUilr({Layer("hud", {panel})});
  ASSERT_TRUE(image.Load());
  auto* layer = kw::uilayer::UILayer_Registry()[0].get();
  // Loading alone must leave the layer without a layout, otherwise the next call would prove
  // nothing. Asking for the child's position then has to run the layout first, and the width of 30
  // is read from it.
  ASSERT_FALSE(layer->laidOut);
  Held pos = Call("flexpanel_node_layout_get_position", {Real(FlexPanel_GetNodeId(layer->node->Child(0)))});
  EXPECT_TRUE(layer->laidOut);
  EXPECT_EQ(GetMember(pos.v, "width")->real, 30.0);
}

TEST_F(FlexPanelData, AStructListingItselfAsAChildIsAnErrorNotAnEndlessTree) {
  Held s = Call("json_parse", {Str(R"({"width": 10})")});
  Held nodes = Held(Arr({s.Copy()}));
  // Closes the loop: s now holds an array that holds s. Import has to stop at a depth limit, and
  // the search below leaves out the limit's value, so that can change without touching this test.
  EXPECT_EQ(SetMember(s.v, "nodes", nodes.Copy()), "");
  const std::string error = ErrorOf("flexpanel_create_node", {s.Copy()});
  EXPECT_NE(error.find("nests deeper than"), std::string::npos) << error;
  // Break the cycle so the struct can be collected.
  EXPECT_EQ(SetMember(s.v, "nodes", Undef()), "");
}

// Members of other kinds than real are read as numbers.
void MeasureInText(RValue& result, CInstance*, CInstance*, int, RValue*) {
  QkObjectBase* s = Struct_New();
  RValue w;
  RValue_SetString(&w, "31");
  s->AddValueMember("width", &w, 0);
  RValue_Free(&w);
  s->AddBoolMember("height", true, 0);
  Result_SetObject(result, s);
}

TEST_F(FlexPanelData, MeasureResultsOfOtherKindsAreNumbers) {
  if (Function_FindBuiltin("test_flex_measure_text") < 0) Function_Add("test_flex_measure_text", MeasureInText, -1, false);
  Held fn = Call("method", {Undef(), Real(Function_FindBuiltin("test_flex_measure_text"))});
  Held leaf = Call("flexpanel_create_node", {});
  ASSERT_EQ(ErrorOf("flexpanel_node_set_measure_function", {leaf.Copy(), fn.Copy()}), "");
  // The leaf is the root here and no size is passed, so the measured answer decides its box: the
  // text "31" is read as 31 and true as 1.
  Call("flexpanel_calculate_layout", {leaf.Copy()});
  EXPECT_EQ(NodeOf(leaf)->GetLayout().width, 31.0f);
  EXPECT_EQ(NodeOf(leaf)->GetLayout().height, 1.0f);
}

TEST_F(FlexPanelData, TheThreeGapsExportAndTheStructOfAnId) {
  Held n = FromJson(R"({"gap": 4, "gapRow": 2, "nodes": [{}]})");
  const std::string json = Json(n);
  EXPECT_NE(json.find("\"gap\":4"), std::string::npos) << json;
  EXPECT_NE(json.find("\"gapRow\":2"), std::string::npos) << json;
  EXPECT_EQ(json.find("gapColumn"), std::string::npos) << json;
  // Rows 2 apart (their own gap), columns 4 (the all gap).
  EXPECT_EQ(flex::GapValue(NodeOf(n)->GetStyle().gap, flex::Gutter::Row), 2.0f);
  EXPECT_EQ(flex::GapValue(NodeOf(n)->GetStyle().gap, flex::Gutter::Column), 4.0f);
  // The debugger's view of a node by id: unset for none, else the struct.
  const int32_t id = int32_t(uint32_t(n.v.i64));
  RValue out;
  // Starts as a real with a payload, so the checks below show that a failed lookup resets both the
  // kind and the payload instead of leaving old contents.
  RValue_SetReal(&out, 5);
  FlexPanel_GetNodeStructById(id + 2, &out);
  EXPECT_EQ(RValue_Kind(&out), uint32_t(VALUE_UNSET));
  EXPECT_EQ(out.i64, 0);
  FlexPanel_GetNodeStructById(id, &out);
  ASSERT_EQ(RValue_Kind(&out), uint32_t(VALUE_OBJECT));
  EXPECT_NE(out.obj->FindMember("nodes"), nullptr);
  // out is a bare RValue and not a Held, so the struct it refers to is released by hand.
  RValue_Free(&out);
}

TEST_F(FlexPanelData, ScriptMeasureFunctionsSizeLeavesAndUILayerContainers) {
  Held root = FromJson(R"({"width": 200, "height": 100})");
  Held leaf = Call("flexpanel_create_node", {});
  Held fn = MeasureMethod();
  EXPECT_EQ(ErrorOf("flexpanel_node_set_measure_function", {leaf.Copy(), fn.Copy()}), "");
  Call("flexpanel_node_insert_child", {root.Copy(), leaf.Copy(), Real(0)});
  // In the default column the leaf is stretched to 200, so its width is exact and the script's 42
  // is dropped. The height is open, so the 17 is kept. The script gets four arguments: width, its
  // mode, height and its mode.
  Call("flexpanel_calculate_layout", {root.Copy()});
  EXPECT_EQ(NodeOf(leaf)->GetLayout().height, 17.0f);
  EXPECT_EQ(NodeOf(leaf)->GetLayout().width, 200.0f);  // stretched: the offered width
  ASSERT_EQ(g_measureArgs.size(), 4u);
  EXPECT_EQ(g_measureArgs[0], 200.0);
  EXPECT_EQ(g_measureArgs[1], 1.0);  // exactly
  // The method was bound to undefined, and self is then the global object.
  EXPECT_EQ(g_measureSelf, reinterpret_cast<CInstance*>(g_GlobalObject));
  // Giving the leaf a child takes the callback away; the slot keeps the function.
  Held grandchild = Call("flexpanel_create_node", {});
  Call("flexpanel_node_insert_child", {leaf.Copy(), grandchild.Copy(), Real(0)});
  Held kept = Call("flexpanel_node_get_measure_function", {leaf.Copy()});
  EXPECT_EQ(RValue_Kind(kept.get()), RValue_Kind(fn.get()));
  EXPECT_EQ(NodeOf(leaf)->GetMeasureFunc(), nullptr);

  // In a UI layer the script's answer stands in for exact and at-most sizes.
  UilrReset reset;
  const UilrImage image = BuildUilr({Layer("m", {})});
  ASSERT_TRUE(image.Load());
  flex::Node* node = kw::uilayer::UILayer_Registry()[0]->node;
  FlexPanel_SetMeasureFunctionValue(node, fn.get());
  // Called directly in order to choose the modes. The exact width of 100 gives way to the script's
  // 42 here, unlike the leaf above, where the exact width won.
  const flex::Size s = kw::uilayer::UILayerContainer::measure_elements(node, 100, flex::MeasureMode::Exactly, 60,
                                                                       flex::MeasureMode::AtMost);
  EXPECT_EQ(s.width, 42.0f);
  EXPECT_EQ(s.height, 0.0f);  // at most 17, and no element needs any height
}

}  // namespace
