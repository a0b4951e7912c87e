#include "runtime/debug/overlay/overlay_fonts.h"

#include <imgui.h>

#include <cstring>
#include <vector>

#include "runtime/platform/console.h"
#include "runtime/platform/memory_manager.h"

namespace {

struct FontRequest {
  void* data;
  int32_t size;
  float pixelSize;
  int32_t rangeKind;
};

// Newest first.
std::vector<FontRequest> s_queue;

// Fonts merged so far, kept so that a failed merge can rebuild the atlas
// without the bad one.
struct MergedFont {
  std::vector<uint8_t> bytes;
  float pixelSize;
  int32_t rangeKind;
};
std::vector<MergedFont> s_merged;

uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// Basic Latin, Latin-1 and Greek and Coptic (ImGui 1.86 has no Greek set).
constexpr ImWchar kGreekRanges[] = {0x0020, 0x00FF, 0x0370, 0x03FF, 0};

const ImWchar* Ranges(ImFontAtlas* atlas, int32_t kind) {
  switch (kind) {
    case 0: return kGreekRanges;
    case 1: return atlas->GetGlyphRangesKorean();
    case 2: return atlas->GetGlyphRangesJapanese();
    case 3: return atlas->GetGlyphRangesChineseFull();
    case 4: return atlas->GetGlyphRangesChineseSimplifiedCommon();
    case 5: return atlas->GetGlyphRangesCyrillic();
    case 6: return atlas->GetGlyphRangesThai();
    case 7: return atlas->GetGlyphRangesVietnamese();
    default: return atlas->GetGlyphRangesDefault();
  }
}

// The atlas gets its own copy: it reads every font's bytes again whenever it
// is built, so bytes freed after one merge would be read after a later one.
void AddToAtlas(ImFontAtlas* atlas, const MergedFont& font) {
  void* copy = ImGui::MemAlloc(font.bytes.size());
  std::memcpy(copy, font.bytes.data(), font.bytes.size());
  ImFontConfig config;
  config.MergeMode = true;
  config.FontDataOwnedByAtlas = true;
  atlas->AddFontFromMemoryTTF(copy, int(font.bytes.size()), font.pixelSize, &config, Ranges(atlas, font.rangeKind));
}

void RebuildAtlas(ImFontAtlas* atlas) {
  atlas->Clear();
  atlas->AddFontDefault();
  for (const MergedFont& font : s_merged) AddToAtlas(atlas, font);
  atlas->Build();
}

}  // namespace

bool OverlayFonts_IsUsableFont(const uint8_t* data, int32_t size) {
  if (data == nullptr || size < 12) return false;
  const uint32_t tag = ReadU32(data);
  const bool trueType = tag == 0x00010000u || tag == 0x74727565u;  // 1.0 or 'true'
  const bool openType = tag == 0x4F54544Fu;                       // 'OTTO'
  if (!trueType && !openType) return false;
  const uint32_t tables = ReadU16(data + 4);
  if (12u + uint64_t(tables) * 16u > uint64_t(size)) return false;
  // The tables the rasteriser reads, with the least each must hold.
  struct Needed {
    uint32_t tag;
    uint32_t least;
    bool found;
  } needed[] = {{0x636D6170u, 4, false},   // cmap
                {0x68656164u, 54, false},  // head
                {0x68686561u, 36, false},  // hhea
                {0x686D7478u, 4, false},   // hmtx
                {0x6D617870u, 6, false},   // maxp
                {trueType ? 0x6C6F6361u : 0x43464620u, 4, false},  // loca, or CFF
                {trueType ? 0x676C7966u : 0x43464620u, 4, false}}; // glyf, or CFF
  for (uint32_t i = 0; i < tables; ++i) {
    const uint8_t* entry = data + 12 + i * 16;
    const uint64_t offset = ReadU32(entry + 8), length = ReadU32(entry + 12);
    if (offset + length > uint64_t(size)) return false;
    for (Needed& n : needed)
      if (n.tag == ReadU32(entry) && length >= n.least) n.found = true;
  }
  for (const Needed& n : needed)
    if (!n.found) return false;
  return true;
}

void DebugOverlay_QueueFontGlyphs(void* data, int32_t size, int32_t pixelSize, int32_t rangeKind) {
  if (data == nullptr) return;
  s_queue.insert(s_queue.begin(), FontRequest{data, size, float(pixelSize), rangeKind});
}

int32_t OverlayFonts_QueuedCount() { return int32_t(s_queue.size()); }

bool OverlayFonts_ApplyQueued() {
  if (s_queue.empty()) return false;
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  // Merged glyphs join the default font, which must exist first.
  if (atlas->Fonts.empty()) atlas->AddFontDefault();
  bool changed = false;
  for (const FontRequest& request : s_queue) {
    const auto* bytes = static_cast<const uint8_t*>(request.data);
    if (!OverlayFonts_IsUsableFont(bytes, request.size) || request.pixelSize <= 0) {
      g_Console->Output("Debug overlay: font glyphs ignored: the data (%d bytes, size %d) is not a usable font\n",
                        int(request.size), int(request.pixelSize));
    } else {
      s_merged.push_back(MergedFont{std::vector<uint8_t>(bytes, bytes + request.size), request.pixelSize,
                                    request.rangeKind});
      AddToAtlas(atlas, s_merged.back());
      if (!atlas->Build()) {
        g_Console->Output("Debug overlay: font glyphs ignored: the font could not be read\n");
        s_merged.pop_back();
        RebuildAtlas(atlas);
      }
      changed = true;
    }
    MemoryManager::Free(request.data);
  }
  s_queue.clear();
  return changed;
}
