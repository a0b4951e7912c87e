// The code words of the credits page: a typed text ending with a word equips
// its hidden pet once, saved, with the notice sound; nothing on other pages,
// nothing for the pet already equipped or a word in another letter case.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "menu_scene.h"

#include "game/unlockables/unlockables.h"
#include "runtime/value/function_registry.h"

namespace gametest {
namespace {

constexpr int kCreditsPage = 18;
constexpr int kSoundNotice = 165;
constexpr int32_t kObjSecret = 164;

std::vector<int>& Sounds() {
  static std::vector<int> sounds;
  return sounds;
}
void RecordSound(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc > 0) Sounds().push_back(RValue_ToInt32(&args[0]));
  RValue_SetReal(&result, -1);
}

class MenuShopSecretTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    const char* found = nullptr;
    int32_t argc = 0;
    Function_GetBuiltin(Function_FindBuiltin("audio_play_sound"), &found, &m_sound, &argc);
    Function_Replace("audio_play_sound", RecordSound);
  }
  void TearDown() override {
    Function_Replace("audio_play_sound", m_sound);
    MenuTest::TearDown();
  }
  void Show(int page) {
    {
      kwl::Frame frame("menu test", nullptr, nullptr);
      kwl::CallMethod(Menu().changeSubmenu.value(), page);
    }
    Step();
    Sounds().clear();
  }
  static double Pet() {
    return game::unlockables::Unlockables(Instance_Resolve(game::unlockables::obj_unlockables)).pet.num().real();
  }
  int Notices() const {
    int n = 0;
    for (int s : Sounds()) n += s == kSoundNotice;
    return n;
  }
  std::string Saved() {
    std::ifstream in(m_session.SaveArea() + "/2.bson", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return game::unlockables::DecodeBytes(s.str());
  }
  BuiltinFn m_sound = nullptr;
};

TEST_F(MenuShopSecretTest, AWordTypedOnTheCreditsPageEquipsItsPetOnce) {
  const struct {
    const char* what;
    const char* typed;
    double pet;
  } cases[] = {
      {"the first word", "orvflicky", 7},
      {"the last word after other typing", "hello zephyrfox", 28},
      {"a word in between", "quillpup", 19},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Show(0);
    Show(kCreditsPage);
    Type(c.typed);
    Step(5);
    EXPECT_EQ(Pet(), c.pet);
    EXPECT_EQ(Notices(), 1);
    EXPECT_NE(Saved().find("\"pet\":" + std::to_string(int(c.pet)) + ".0"), std::string::npos) << Saved();
  }
}

// Each word of the page's own list, typed alone, gives the hidden pet of its
// place and nothing else: no word is the ending of another.
TEST_F(MenuShopSecretTest, EachWordOfTheListEquipsThePetOfItsPlace) {
  struct Secret : kwl::View {
    using View::View;
    Field<"codes"> codes{*this};
  };
  std::vector<std::string> words;
  {
    kwl::Frame frame("menu test", nullptr, nullptr);
    const kwl::Value codes = Secret(kwl::Place::Target(kObjSecret)).codes.value();
    const int n = int(kwl::Call(kwl::kFn<"array_length">, codes).num().real());
    for (int i = 0; i < n; ++i) {
      const kwl::Value word = kwl::Call(kwl::kFn<"array_get">, codes, i);
      ASSERT_EQ(RValue_Kind(&word), VALUE_STRING);
      words.push_back(word.str->text);
    }
  }
  ASSERT_EQ(words.size(), 22u);
  for (size_t i = 0; i < words.size(); ++i) {
    SCOPED_TRACE(words[i]);
    Show(0);
    Show(kCreditsPage);
    Type(words[i]);
    Step(2);
    EXPECT_EQ(Pet(), double(i + 7));
    EXPECT_EQ(Notices(), 1);
  }
}

TEST_F(MenuShopSecretTest, NothingOffTheCreditsPageForTheEquippedPetOrInAnotherCase) {
  Show(0);
  Type("orvflicky");
  Step(2);
  EXPECT_EQ(Pet(), -1);
  // Coming to the credits page forgets what was typed before.
  Show(kCreditsPage);
  Step(2);
  EXPECT_EQ(Pet(), -1);
  Type("ORVFLICKY");
  Step(2);
  EXPECT_EQ(Pet(), -1);
  Type("orvflicky");
  EXPECT_EQ(Pet(), 7);
  Show(0);
  Show(kCreditsPage);
  const std::string before = Saved();
  Type("orvflicky");
  Step(2);
  EXPECT_EQ(Pet(), 7);
  EXPECT_EQ(Notices(), 0);
  EXPECT_EQ(Saved(), before);
}

}  // namespace
}  // namespace gametest
