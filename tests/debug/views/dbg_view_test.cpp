// Debug views and sections: what becomes current as they are made and
// deleted, where controls go, and a section's values copied as JSON text and
// pasted back.
#include <string>

#include "builtins/builtin_test_support.h"
#include "runtime/debug/views/dbg_control.h"
#include "runtime/debug/views/dbg_ref.h"
#include "runtime/debug/views/dbg_view.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/value/struct.h"

using namespace builtin_test;

namespace {

class DebugViews : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpBuiltins();
    while (DebugView_First() != nullptr) DebugView_Delete(DebugView_First());
    holder = Struct_New();
  }
  int32_t RefTo(const char* name) {
    return DbgRef_CreateRoot(name, holder, Variable_GetOrAddId(name), INT_MIN);
  }
  QkObjectBase* holder = nullptr;
};

TEST_F(DebugViews, DeletingTheCurrentSectionMovesToTheNextThenThePrevious) {
  DBGView* view = DebugView_Create("V", true, -1, -1, 500, 400);
  DBGSection* a = DebugSection_Create("A", true);
  DBGSection* b = DebugSection_Create("B", true);
  DBGSection* c = DebugSection_Create("C", true);
  EXPECT_EQ(view->currentSection, c);
  ASSERT_TRUE(DebugSection_Delete(c));
  EXPECT_EQ(view->currentSection, b);  // no next: the previous
  ASSERT_TRUE(DebugSection_SetCurrent(a));
  c = DebugSection_Create("C2", true);
  ASSERT_TRUE(DebugSection_SetCurrent(b));
  ASSERT_TRUE(DebugSection_Delete(b));
  EXPECT_EQ(view->currentSection, c);  // the next
  EXPECT_FALSE(DebugSection_Exists(b));
  EXPECT_FALSE(DebugSection_Delete(b));
  EXPECT_TRUE(DebugSection_Exists(a));
}

TEST_F(DebugViews, DeletingTheCurrentViewAndMakingControlsAfterwards) {
  DBGView* first = DebugView_Create("First", true, -1, -1, 500, 400);
  DBGView* second = DebugView_Create("Second", true, -1, -1, 500, 400);
  ASSERT_TRUE(DebugView_Delete(second));
  EXPECT_EQ(DebugView_Current(), first);
  ASSERT_TRUE(DebugView_Delete(first));
  EXPECT_EQ(DebugView_Current(), nullptr);
  // A control made now goes to a new "Default" view and section.
  DBGControl* watch = DebugControl_CreateWatch(nullptr, RefTo("hp"));
  ASSERT_NE(watch, nullptr);
  ASSERT_NE(DebugView_Current(), nullptr);
  EXPECT_STREQ(DebugView_Current()->label, "Default");
  EXPECT_EQ(DebugView_Current()->currentSection->firstControl, watch);
  // A section made before any view makes the view only.
  ASSERT_TRUE(DebugView_Delete(DebugView_Current()));
  DBGSection* section = DebugSection_Create("Mine", false);
  EXPECT_STREQ(DebugView_Current()->label, "Default");
  EXPECT_EQ(DebugView_Current()->firstSection, section);
  EXPECT_FALSE(section->open);
  EXPECT_EQ(section->view, DebugView_Current());
}

TEST_F(DebugViews, SettingASectionCurrentMakesItsViewCurrent) {
  DBGView* one = DebugView_Create("One", true, -1, -1, 500, 400);
  DBGSection* s1 = DebugSection_Create("S1", true);
  DBGView* two = DebugView_Create("Two", true, -1, -1, 500, 400);
  EXPECT_EQ(DebugView_Current(), two);
  ASSERT_TRUE(DebugSection_SetCurrent(s1));
  EXPECT_EQ(DebugView_Current(), one);
  EXPECT_EQ(one->currentSection, s1);
  DBGControl* control = DebugControl_CreateCheckBox("flag", RefTo("flag"));
  EXPECT_EQ(s1->lastControl, control);
  // Something no view holds is refused without being looked into.
  int notASection = 0;
  EXPECT_FALSE(DebugSection_SetCurrent(reinterpret_cast<DBGSection*>(&notASection)));
  EXPECT_FALSE(DebugControl_Exists(reinterpret_cast<DBGControl*>(&notASection)));
  EXPECT_EQ(DebugView_Current(), one);
}

TEST_F(DebugViews, ControlsOfUnknownReferencesAreNotMade) {
  EXPECT_EQ(DebugControl_CreateSlider(nullptr, 99999, 0, 1, -1), nullptr);
  EXPECT_EQ(DebugControl_CreateSprite(nullptr, RefTo("spr"), -1, 0, 0), nullptr);
  EXPECT_EQ(DebugView_First(), nullptr);  // nothing was made, not even the defaults
  // Text and separators need no reference.
  DBGControl* text = DebugControl_CreateText("hello", -1);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text->label, "hello");
}

TEST_F(DebugViews, CopyGivesTheValuesAsJsonAndPasteRestoresThem) {
  holder->AddRealMember("hp", 40, 0);
  holder->AddStringMember("speed", "fast", 0);
  DBGSection* section = DebugSection_Create("Stats", true);
  DebugControl_CreateSlider(nullptr, RefTo("hp"), 0, 100, -1);
  DebugControl_CreateTextInput(nullptr, RefTo("speed"), "s");
  DebugControl_CreateWatch(nullptr, RefTo("hp"));  // a watch has no state
  char* text = section->CopyState();
  ASSERT_NE(text, nullptr);
  const std::string copied = text;
  MemoryManager::Free(text);
  EXPECT_NE(copied.find("\"hp\":40"), std::string::npos) << copied;
  EXPECT_NE(copied.find("\"speed\":\"fast\""), std::string::npos) << copied;
  EXPECT_NE(copied.find('\n'), std::string::npos) << "pretty printed";
  holder->AddRealMember("hp", 1, 0);
  holder->AddStringMember("speed", "slow", 0);
  ASSERT_TRUE(section->PasteState(copied.c_str()));
  EXPECT_EQ(holder->FindMember("hp")->real, 40);
  EXPECT_EQ(std::string(holder->FindMember("speed")->str->text), "fast");
  // Text that is no JSON object, or names no reference, changes nothing.
  for (const char* pasted : {"not json", "[1,2]", "{\"mana\":3}", ""}) {
    section->PasteState(pasted);
    EXPECT_EQ(holder->FindMember("hp")->real, 40) << pasted;
  }
  EXPECT_FALSE(section->PasteState("not json"));
}

}  // namespace
