// Scripts that run from inside a pose update: the owner's Animation Update
// event (Other 58) and the Animation Event of a key its pose crosses (Other 59)
// may set sprite_index, which frees the very pose being updated and drawn.
// The draw goes on with that pose, which is freed once it is done; the
// sanitizer build reads no freed memory on the way.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "runtime/gfx/device_frame.h"
#include "runtime/gfx/draw_state.h"
#include "runtime/gfx/gl_device.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/command_line.h"
#include "runtime/platform/game_file.h"
#include "runtime/platform/game_timer.h"
#include "runtime/platform/thread.h"
#include "runtime/run/room.h"
#include "runtime/run/run_state.h"
#include "runtime/script/code_execute.h"
#include "runtime/script/code_link.h"
#include "runtime/skeleton/skeleton_instance.h"
#include "runtime/skeleton/skeleton_sprite.h"
#include "runtime/sprite/builtins/sprite_draw_builtins.h"
#include "runtime/sprite/sprite.h"
#include "runtime/value/instance.h"
#include "runtime/value/object_def.h"
#include "runtime/value/object_event.h"
#include "support/capture_console.h"
#include "support/live_device.h"
#include "support/skeleton_scramble.h"

namespace {

constexpr int kPoseWidth = 320, kPoseHeight = 240;

// A 20 x 20 region on the root, its picture red; "idle" holds still and "keyed"
// crosses a "tick" key at its start.
const char* const kPoseJson = R"({
  "bones": [{"name": "root"}],
  "slots": [{"name": "body", "bone": "root", "attachment": "card"}],
  "skins": [{"name": "default", "attachments": {"body": {"card": {"width": 20, "height": 20}}}}],
  "events": {"tick": {}},
  "animations": {"idle": {"bones": {"root": {"rotate": [{"time": 0}, {"time": 1}]}}},
                 "keyed": {"bones": {"root": {"rotate": [{"time": 0}, {"time": 1}]}},
                           "events": [{"time": 0, "name": "tick"}]}}})";
const char* const kPoseAtlas = "card.png\nsize: 4, 4\ncard\n  xy: 0, 0\n  size: 4, 4\n";

// What the event code does: which event number frees the pose, and how often
// each ran.
int32_t g_freeOn = -1;
int g_updates = 0, g_keys = 0;

void FreeIfItsTurn(CInstance* self, int32_t number) {
  if (number == g_freeOn) self->SetSpriteIndex(-1);  // the pose goes with the sprite
}
void AnimationUpdate(CInstance* self, CInstance*) {
  ++g_updates;
  FreeIfItsTurn(self, 58);
}
void AnimationKey(CInstance* self, CInstance*) {
  ++g_keys;
  FreeIfItsTurn(self, 59);
}

class SkeletonPoseEvents : public testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::EnsureLiveDevice("Orvolith Skeleton Test", kPoseWidth, kPoseHeight)) GTEST_SKIP() << "no X display";
    testsupport::ResetLiveDevice(kPoseWidth, kPoseHeight);
    Thread_MarkMainThread();
    std::vector<uint8_t> pixels(64);
    for (int i = 0; i < 16; ++i) {
      pixels[size_t(i) * 4 + 0] = 255;
      pixels[size_t(i) * 4 + 3] = 255;
    }
    m_texture = GR_Texture_CreateFromPixels(4, 4, pixels.data(), 64, kSurfaceRGBA8, 0);
    ASSERT_GE(m_texture, 0);
    m_entry.texture = static_cast<int16_t>(m_texture);
    m_page.frameEntries = {&m_entry};
    m_shown.kind = SPRITE_KIND_SKELETON;
    m_shown.frameCount = INT32_MAX;  // as the loaders count a skeleton sprite's frames
    m_shown.skeleton = new CSkeletonSprite();
    std::string block = testsupport::ScrambleSkeletonText(kPoseJson) + testsupport::ScrambleSkeletonText(kPoseAtlas);
    const int32_t record[3] = {4, 4, 0};
    block.append(reinterpret_cast<const char*>(record), sizeof record);
    ASSERT_TRUE(m_shown.skeleton->LoadEmbedded(reinterpret_cast<const uint8_t*>(block.data()), block.size(),
                                               int32_t(std::string(kPoseJson).size()),
                                               int32_t(std::string(kPoseAtlas).size()), 1, &m_page))
        << m_console.text;
    Sprite_Put(0, &m_shown, "spr_card", false);

    // Object 0 runs the two events through compiled code.
    m_rows[0] = KwlRow("kwl_Object_obj_pose_Other_58", AnimationUpdate, nullptr);
    m_rows[1] = KwlRow("kwl_Object_obj_pose_Other_59", AnimationKey, nullptr);
    m_module = CompiledCodeModule{nullptr, 0, 0, 0, 2, nullptr, nullptr, m_rows, nullptr};
    m_codeExecution = g_CommandLine.codeExecution;
    g_CommandLine.codeExecution = true;
    CompiledCode_SetModule(&m_module);
    CompiledCode_InitLink(&m_link);
    GameData_SetLink(&m_link);
    Object_CreateTable();
    Object_Add(new CObjectDef(0));
    for (int32_t number : {58, 59}) {
      auto event = std::make_unique<CEvent>();
      event->code = new CCode(number - 58, 0);
      event->objectIndex = 0;
      Object_Get(0)->m_events.Insert(Object_EventKey(EVENT_OTHER, number), event.get());
      m_events.push_back(std::move(event));
    }
    Object_ResolveAll();
    m_savedRoom = g_RunRoom;
    g_RunRoom = &m_room;
    g_updates = g_keys = 0;
  }
  void TearDown() override {
    if (m_texture < 0) return;  // skipped before anything was made
    g_RunRoom = m_savedRoom;
    Object_DeleteAll();
    m_events.clear();
    GameData_SetLink(nullptr);
    CompiledCode_SetModule(nullptr);
    g_CommandLine.codeExecution = m_codeExecution;
    Sprite_Put(0, nullptr, nullptr, false);
    m_page.frameEntries.clear();
    GR_Texture_Free(m_texture);
    g_freeOn = -1;
  }

  CaptureConsole m_console;
  CSprite m_page, m_shown;
  TPageEntry m_entry{};
  int32_t m_texture = -1;
  ScriptTableRow m_rows[2];
  CompiledCodeModule m_module{};
  CompiledCodeLink m_link{};
  std::vector<std::unique_ptr<CEvent>> m_events;
  bool m_codeExecution = false;
  CRoom m_room;
  CRoom* m_savedRoom = nullptr;
};

// Each event frees the pose in turn, under draw_self and under the default
// draw: the frame is drawn with the pose it was posed in, and the instance has
// no pose afterwards.
TEST_F(SkeletonPoseEvents, AnEventThatFreesThePoseLeavesTheDrawItsPose) {
  const struct {
    int32_t freeOn;
    const char* animation;
    bool defaultDraw;
  } rows[] = {{58, "idle", false}, {58, "idle", true}, {59, "keyed", false}, {59, "keyed", true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.freeOn) + (r.defaultDraw ? " default draw" : " draw_self"));
    CInstance owner(100, 100, 100005, 0, false);
    owner.SetSpriteIndex(0);
    ASSERT_NE(owner.GetSkeletonInstance(), nullptr);
    owner.GetSkeletonInstance()->SetAnimation(r.animation, true, nullptr);
    g_freeOn = r.freeOn;
    g_updates = g_keys = 0;
    Graphics::Clear(0xFF000000u, 0, 7, 1.0f);
    if (r.defaultDraw) {
      m_shown.DrawInstance(&owner);
    } else {
      Draw_Self(&owner);
    }
    Graphics::Flush();
    EXPECT_EQ(g_updates, 1);
    EXPECT_EQ(g_keys, r.freeOn == 59 ? 1 : 0);
    EXPECT_EQ(owner.i_spriteindex, -1);
    EXPECT_EQ(owner.i_skeleton, nullptr);
    uint32_t pixel = 0;
    GR_D3D_GetPixel(100, 95, &pixel);
    EXPECT_EQ(pixel & 0xFFFFFF, 0x0000FFu);  // red: drawn all the same
  }
}

}  // namespace

#include "support/xlib_words_end.h"
