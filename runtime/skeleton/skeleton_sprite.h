// The skeleton side of a sprite: the atlas, JSON reader and skeleton data that
// every instance of a skeleton sprite shares, loaded from the text embedded in
// the sprite chunk (scrambled, pages on the sprite's texture-page entries) or
// from a "<name>.atlas" / "<name>.json" file pair (save area first, then the
// bundle; pages read from image files next to the atlas).
//
// Errors: skeleton data is untrusted. A missing file, unreadable JSON or atlas
// and image data that does not decode never raise a script error: the load
// fails with "Error: %s\n" on the console, or a page stays without texture and
// draws nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/skeleton/kit/skel_atlas.h"
#include "runtime/skeleton/kit/skel_clipping.h"
#include "runtime/skeleton/kit/skel_data.h"
#include "runtime/skeleton/kit/skel_json.h"

class CSprite;
class CSkeletonInstance;
struct TPageEntry;

// What an atlas page's renderer-object slot holds: the texture of the page.
struct SkeletonPageTexture {
  TPageEntry* pageEntry = nullptr;  // the sprite's page entry supplies the texture
  int32_t textureId = -1;           // else this texture
  bool borrowed = false;            // someone else's texture: never freed here
};
// The texture of a page: -1 without record.
int32_t SkeletonPage_Texture(const skel::AtlasPage* page);

class CSkeletonSprite {
 public:
  CSkeletonSprite();
  ~CSkeletonSprite();
  CSkeletonSprite(const CSkeletonSprite&) = delete;
  CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

  // Embedded form: JSON text, atlas text, then pageCount records of 12 bytes
  // {width, height, third} (i32); page i takes the sprite's i-th page entry.
  // Both texts are scrambled. `bytes` is the size of the whole block.
  bool LoadEmbedded(const uint8_t* data, size_t bytes, int32_t jsonLength, int32_t atlasLength, int32_t pageCount,
                    const CSprite* sprite);
  // From "<dir><name>.atlas" and "<dir><name>.json" for a path ".../<name>.json".
  bool LoadFromFile(const char* path);
  bool LoadFilesSync(const std::string& name, const std::string& directory);
  // From the two texts; pages without texture unless staged or readable.
  bool LoadFromText(const std::string& atlasText, const std::string& jsonText, const std::string& directory);

  bool IsValid() const { return m_json != nullptr && m_data != nullptr && m_atlas != nullptr; }
  int32_t GetAtlasPageCount() const;
  int32_t GetAtlasPageTexture(int32_t n) const;
  bool GetPremultiplied() const { return m_premultiplied; }
  void SetPremultiplied(bool value) { m_premultiplied = value; }

  void ListAnimationNames(std::vector<std::string>* out) const;
  void ListSkinNames(std::vector<std::string>* out) const;
  void ListBoneNames(std::vector<std::string>* out) const;
  void ListSlotNames(std::vector<std::string>* out) const;
  // Names of every skin entry of the slot across all skins, once each, sorted.
  std::vector<std::string> GetSlotAttachmentNames(const std::string& slotName) const;

  const skel::SkeletonData* Data() const { return m_data.get(); }
  skel::SkeletonClipping* Clipper();  // made on first use
  // Unique per skeleton sprite made in the process (an address may be reused).
  uint64_t Serial() const { return m_serial; }

 private:
  void Reset();
  // The two steps of a load from texts: the atlas (emptying this first), then
  // the skeleton data read against it.
  bool ReadAtlas(const std::string& atlasText, const std::string& directory);
  bool ReadJson(const std::string& jsonText);

  std::unique_ptr<skel::SkeletonJson> m_json;
  std::unique_ptr<skel::SkeletonData> m_data;
  std::unique_ptr<skel::Atlas> m_atlas;
  std::unique_ptr<skel::SkeletonClipping> m_clipper;
  bool m_premultiplied = false;
  uint64_t m_serial;
};

// The last error the skeleton loader reported (empty when none yet); the
// sprite reader keeps its own report of a broken skeleton there.
const char* Skeleton_LastError();
void Skeleton_SetLastError(const char* text);

// Reverses the scrambling of an embedded text in place (length 0: untouched).
void Skeleton_Unscramble(uint8_t* text, size_t length);
// "dir/name.json" -> "dir/" and "name"; false when the path has no name.
bool Skeleton_SplitPath(const std::string& path, std::string* directory, std::string* name);

// The callbacks the kit's atlas calls.
void Skeleton_CreatePageTexture(skel::AtlasPage* page, const std::string& path, void* rendererObject);
// A page file (save area first, then the bundle) decoded by its first bytes:
// PNG, GIF, JPEG, qoif/qoz2 or "RAW " texels. False for a missing file, unknown
// data or a refused one (ASTC, a truncated RAW: *message says why). Any thread.
struct SkeletonPageImage {
  std::vector<uint8_t> pixels;  // width x height RGBA
  int32_t width = -1, height = -1;
  std::string message;
};
bool Skeleton_DecodePageFile(const std::string& path, SkeletonPageImage* out);
// The same for bytes in memory (path only names the page in the message).
bool Skeleton_DecodePage(const char* bytes, size_t length, const std::string& path, SkeletonPageImage* out);
void Skeleton_DisposePageTexture(skel::AtlasPage* page);
// A whole file, save area first, then the bundle; null when unreadable
// (free with MemoryManager::Free).
char* Skeleton_ReadFile(const char* path, size_t* length);
