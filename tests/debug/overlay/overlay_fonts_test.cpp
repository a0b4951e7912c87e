// Extra glyphs merged into the overlay's font: real font files merge (one after
// another, the atlas rebuilt each time), damaged data is refused with a
// console line and leaves the font as it was.
#include <gtest/gtest.h>

#include <imgui.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/debug/overlay/overlay_fonts.h"
#include "runtime/platform/memory_manager.h"
#include "support/capture_console.h"
#include "support/read_file.h"
#include "tools/builder/image.h"

namespace {

std::vector<uint8_t> FontBytes() {
  return testsupport::ReadFileBytes(orvbuild::kLabelFontPath);
}

// The bytes in memory-manager memory, as the builtin hands them over.
void Queue(const std::vector<uint8_t>& bytes, int32_t pixelSize, int32_t kind) {
  void* data = MemoryManager::Alloc(bytes.size() > 0 ? bytes.size() : 1, __FILE__, __LINE__, false);
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  DebugOverlay_QueueFontGlyphs(data, int32_t(bytes.size()), pixelSize, kind);
}

bool HasGlyph(ImWchar c) { return ImGui::GetIO().Fonts->Fonts[0]->FindGlyphNoFallback(c) != nullptr; }

constexpr ImWchar kCyrillicZhe = 0x0416;
constexpr ImWchar kGreekOmega = 0x03A9;

class OverlayFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    MemoryManager::Init();
    previous_ = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGui::GetIO().IniFilename = nullptr;
    font = FontBytes();
    ASSERT_GT(font.size(), 1000u) << orvbuild::kLabelFontPath;
  }
  void TearDown() override {
    ImGui::DestroyContext(context_);
    ImGui::SetCurrentContext(previous_);
  }
  ImGuiContext* previous_ = nullptr;
  ImGuiContext* context_ = nullptr;
  std::vector<uint8_t> font;
  CaptureConsole console;
};

TEST_F(OverlayFonts, GlyphSetsMergeIntoTheDefaultFont) {
  ASSERT_TRUE(OverlayFonts_IsUsableFont(font.data(), int32_t(font.size())));
  Queue(font, 13, 5);
  EXPECT_EQ(OverlayFonts_QueuedCount(), 1);
  ASSERT_TRUE(OverlayFonts_ApplyQueued());
  EXPECT_EQ(OverlayFonts_QueuedCount(), 0);
  EXPECT_TRUE(HasGlyph(kCyrillicZhe));
  EXPECT_FALSE(HasGlyph(kGreekOmega));
  EXPECT_TRUE(HasGlyph('A'));
  // A second merge rebuilds the atlas from every font again, the first one's
  // bytes included.
  Queue(font, 13, 0);
  ASSERT_TRUE(OverlayFonts_ApplyQueued());
  EXPECT_TRUE(HasGlyph(kGreekOmega));
  EXPECT_TRUE(HasGlyph(kCyrillicZhe));
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  EXPECT_NE(pixels, nullptr);
  EXPECT_FALSE(OverlayFonts_ApplyQueued());  // nothing queued: nothing changes
}

TEST_F(OverlayFonts, DamagedFontDataIsRefused) {
  std::vector<uint8_t> truncated(font.begin(), font.begin() + long(font.size() / 2));
  std::vector<uint8_t> wrongTag = font;
  wrongTag[0] = 'X';
  std::vector<uint8_t> manyTables(font.begin(), font.begin() + 64);
  manyTables[4] = 0xFF;  // a table directory far beyond the data
  manyTables[5] = 0xFF;
  std::vector<uint8_t> noTables(font.begin(), font.begin() + 12);
  noTables[4] = noTables[5] = 0;
  std::vector<uint8_t> garbage(4096);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 37 + 11);
  garbage[0] = 0, garbage[1] = 1, garbage[2] = 0, garbage[3] = 0;  // a TrueType tag, nothing behind it
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t pixelSize;
  } cases[] = {
      {"empty", {}, 13},          {"four bytes", {0, 1, 0, 0}, 13}, {"truncated", truncated, 13},
      {"wrong tag", wrongTag, 13}, {"huge directory", manyTables, 13}, {"no tables", noTables, 13},
      {"garbage", garbage, 13},    {"zero size", font, 0},
  };
  for (const auto& c : cases) {
    console.text.clear();
    Queue(c.bytes, c.pixelSize, 5);
    EXPECT_FALSE(OverlayFonts_ApplyQueued()) << c.name;
    EXPECT_NE(console.text.find("font glyphs ignored"), std::string::npos) << c.name;
    EXPECT_EQ(OverlayFonts_QueuedCount(), 0) << c.name;
  }
  // The font is still the default one, and a good font still merges after.
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  EXPECT_TRUE(HasGlyph('A'));
  EXPECT_FALSE(HasGlyph(kCyrillicZhe));
  Queue(font, 13, 5);
  EXPECT_TRUE(OverlayFonts_ApplyQueued());
  EXPECT_TRUE(HasGlyph(kCyrillicZhe));
}

}  // namespace
