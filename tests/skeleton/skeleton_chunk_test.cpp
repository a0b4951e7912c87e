// Skeleton sprites of the sprite chunk: the payload after the versioned head
// (page entries, format, lengths, scrambled texts, page records), read as
// untrusted data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/gfx/texture_table.h"
#include "runtime/skeleton/skeleton_sprite.h"
#include "runtime/sprite/sprite.h"
#include "support/capture_console.h"
#include "support/skeleton_scramble.h"

namespace {

// The region name has to match the attachment name in the JSON below, since that is what ties the
// skin to the page.
const char* const kChunkAtlas = "p.png\nsize: 8, 8\nface\n  xy: 0, 0\n  size: 8, 8\n";
const char* const kChunkJson = R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "attachment": "face"}],
  "skins": [{"name": "default", "attachments": {"s": {"face": {"width": 8, "height": 8}}}}],
  "animations": {"idle": {}}})";

// A growing byte buffer in which offsets count from its first byte. Places whose value is not
// known yet are written as 0 and patched later through At.
struct Chunk {
  std::vector<uint8_t> bytes;
  void U32(uint32_t v) { bytes.insert(bytes.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); }
  void Text(const std::string& t) { bytes.insert(bytes.end(), t.begin(), t.end()); }
  // Overwrites four bytes that must already exist. The copy goes through memcpy because the
  // nine-byte name leaves later fields off four-byte alignment.
  void At(size_t offset, uint32_t v) { std::memcpy(&bytes[offset], &v, 4); }
  uint32_t Here() const { return uint32_t(bytes.size()); }
  // A version-3 head of a 8 x 8 skeleton sprite; returns its start.
  uint32_t Head(uint32_t nameOffset) {
    const uint32_t start = Here();
    for (uint32_t v : {nameOffset, 8u, 8u, 0u, 7u, 7u, 0u, 1u, 0u, 1u, 0u, 1u, 4u, 1u, 0xFFFFFFFFu}) U32(v);
    for (uint32_t v : {3u, uint32_t(SPRITE_KIND_SKELETON), 0x41F00000u /* 30.0 */, 0u, 0u, 0u}) U32(v);
    return start;
  }
};

// Well formed as it stands, so a case changes just the field it is about.
struct Payload {
  uint32_t format = 2;
  std::string json = testsupport::ScrambleSkeletonText(kChunkJson);
  std::string atlas = testsupport::ScrambleSkeletonText(kChunkAtlas);
  // 0xFFFFFFFF stands for "not set", so that one value cannot itself be tested as a declared
  // length.
  uint32_t jsonLength = 0xFFFFFFFF, atlasLength = 0xFFFFFFFF;  // the texts' own unless set
  uint32_t pages = 1;
  bool pageRecords = true;
};

class SkeletonChunk : public testing::Test {
 protected:
  // The sprite table is global; starting it afresh lets the test count on payload i landing in
  // slot i.
  void SetUp() override { Sprite_Init(); }
  void TearDown() override { Sprite_Init(); }

  // One slot per payload, every payload with one page entry (texture 5) at the end.
  void Load(const std::vector<Payload>& payloads) {
    const uint32_t count = uint32_t(payloads.size());
    c.U32(count);
    // Reserves the offset table, filled in as the heads are written: slot 2 has its offset at byte
    // 4 + 4 * 2 = 12.
    for (uint32_t i = 0; i < count; ++i) c.U32(0);
    const uint32_t name = c.Here();
    // The explicit length keeps the closing zero in the string; without it the constructor would
    // stop there and the name would run into the next head.
    c.Text(std::string("spr_skel\0", 9));
    std::vector<size_t> entrySlots;
    for (uint32_t i = 0; i < count; ++i) {
      const Payload& p = payloads[i];
      // Head may reallocate the buffer, which is harmless here because At takes an offset and
      // looks up the address only after Head has returned.
      c.At(4 + 4 * i, c.Head(name));
      c.U32(1);  // one page entry, patched below
      entrySlots.push_back(c.Here());
      c.U32(0);
      c.U32(p.format);
      c.U32(0);  // reserved
      c.U32(p.jsonLength != 0xFFFFFFFF ? p.jsonLength : uint32_t(p.json.size()));
      c.U32(p.atlasLength != 0xFFFFFFFF ? p.atlasLength : uint32_t(p.atlas.size()));
      // From format 2 on, a page count stands here and the page records follow the texts; format 1
      // has its single record here instead. The unknown format 7 is laid out like format 2, so
      // only its number sets it apart.
      if (p.format >= 2) {
        c.U32(p.pages);
      } else {
        for (uint32_t v : {8u, 8u, 0u}) c.U32(v);
      }
      c.Text(p.json);
      c.Text(p.atlas);
      if (p.format >= 2 && p.pageRecords) {
        // Stops at four records, so a payload declaring 0x7FFFFFFF pages carries just 48 bytes of
        // them and the count far exceeds the data.
        for (uint32_t page = 0; page < p.pages && page < 4; ++page) {
          for (uint32_t v : {8u, 8u, 0u}) c.U32(v);
        }
      }
    }
    TPageEntry entry{};
    entry.texture = 5;
    const uint32_t entryAt = c.Here();
    c.bytes.insert(c.bytes.end(), reinterpret_cast<uint8_t*>(&entry), reinterpret_cast<uint8_t*>(&entry) + sizeof entry);
    for (size_t at : entrySlots) c.At(at, entryAt);
    // The buffer is passed both as the chunk and as the base its offsets count from. The load has
    // to succeed as a whole even when single payloads are damaged.
    ASSERT_TRUE(SPRT_Load(c.bytes.data(), uint32_t(c.bytes.size()), c.bytes.data()));
  }

  CaptureConsole console;
  Chunk c;
};

TEST_F(SkeletonChunk, PayloadFormsAndDamage) {
  Payload good;
  Payload single;  // the older single-page form
  single.format = 1;
  Payload unreadable;
  // The payload itself is intact here and only the skeleton text is wrong, so the sprite is
  // expected to exist without a skeleton. The three payloads after it are broken in their layout
  // and leave their slots empty.
  unreadable.json = testsupport::ScrambleSkeletonText(R"({"bones": [{"name": "a", "parent": "ghost"}]})");
  Payload pastTheEnd;
  pastTheEnd.jsonLength = 1u << 30;
  Payload unknownFormat;
  unknownFormat.format = 7;
  Payload hugePageCount;
  hugePageCount.pages = 0x7FFFFFFF;
  Load({good, single, unreadable, pastTheEnd, unknownFormat, hugePageCount});

  const struct {
    int slot;
    bool exists;
    bool skeleton;
  } want[] = {{0, true, true}, {1, true, true}, {2, true, false}, {3, false, false}, {4, false, false}, {5, false, false}};
  for (const auto& w : want) {
    SCOPED_TRACE(w.slot);
    EXPECT_EQ(Sprite_Exists(w.slot), w.exists);
    if (!w.exists) continue;
    const CSprite* s = Sprite_Get(w.slot);
    EXPECT_EQ(s->kind, SPRITE_KIND_SKELETON);
    EXPECT_EQ(s->skeleton != nullptr, w.skeleton);
    if (s->skeleton != nullptr) {
      EXPECT_TRUE(s->skeleton->IsValid());
      // The 5 comes from the shared entry at the end of the chunk, so this follows the patched
      // offset through to the atlas page in both formats.
      EXPECT_EQ(s->skeleton->GetAtlasPageTexture(0), 5);
    }
  }
  // The unreadable skeleton says why on the console.
  EXPECT_NE(console.text.find("Error: bone \"a\": the first bone is the root"), std::string::npos) << console.text;
}

}  // namespace
