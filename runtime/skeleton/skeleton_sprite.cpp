/*
 * Loads the atlas and skeleton data of a skeleton sprite and gives its atlas pages their textures.
 * An embedded load checks the block, unscrambles copies of both texts and stages the page sizes
 * and entries; a file load reads an atlas and JSON pair. Both then run ReadAtlas before ReadJson,
 * because the JSON reader works against the finished atlas. While the atlas is read, the page
 * callback takes staged pages if there are any and decodes image files otherwise. The staging
 * list, the disposing flag and the last error text are shared by all skeleton sprites.
 */
#include "runtime/skeleton/skeleton_sprite.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "runtime/gfx/image_decode.h"
#include "runtime/gfx/image_kind.h"
#include "runtime/gfx/texture.h"
#include "runtime/gfx/texture_table.h"
#include "runtime/platform/console.h"
#include "runtime/platform/loadsave_bundle.h"
#include "runtime/platform/loadsave_save.h"
#include "runtime/platform/memory_manager.h"
#include "runtime/sprite/sprite.h"

namespace {

// Shared with the tool that writes the embedded texts.
constexpr uint8_t kScrambleSeed = 0x5A;

// Pages of an embedded load: filled just before its atlas is made, read by the
// page callback in page order. Main thread only (chunk loading).
struct StagedPage {
  // May be null when the sprite has no entry for this page; the page then has a size but no
  // texture.
  TPageEntry* entry;
  int32_t width, height;
};
std::vector<StagedPage> g_staged;
size_t g_stagedNext = 0;

// Set while a skeleton sprite disposes its atlas: only then do pages give up
// their textures.
bool g_disposing = false;

// Owns bytes from Skeleton_ReadFile and frees them on each way out of the function that reads
// them.
struct FileText {
  char* bytes = nullptr;
  size_t length = 0;
  ~FileText() {
    if (bytes != nullptr) MemoryManager::Free(bytes);
  }
};

const skel::AtlasCallbacks kCallbacks{Skeleton_CreatePageTexture, Skeleton_DisposePageTexture};

// "RAW " page files: width and height (u32) at 4 and 8, 32-bit texels from 16.
// Null when the sizes are out of range or the texels run past the file.
const uint8_t* RawPageTexels(const char* bytes, size_t length, int32_t* width, int32_t* height) {
  if (length < 16) return nullptr;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes);
  const uint32_t w = Image_ReadLE32(p + 4), h = Image_ReadLE32(p + 8);
  if (w == 0 || h == 0 || w > uint32_t(kImageMaxSide) || h > uint32_t(kImageMaxSide)) return nullptr;
  // The product is taken in 64 bits so that large sides cannot wrap. A 2 x 2 image needs 16 bytes
  // of texels, so the file must be at least 32 bytes long.
  if (uint64_t(w) * h * 4 > length - 16) return nullptr;
  *width = int32_t(w);
  *height = int32_t(h);
  return p + 16;
}

std::string g_lastError;

// The runtime's errors go to the console and are kept as its last error text.
void ReportError(const std::string& text) {
  // Kept without the "Error: " prefix that the console line carries.
  g_lastError = text;
  g_Console->Output("Error: %s\n", text.c_str());
}

}  // namespace

// The pointer is into g_lastError, so it holds only until the next error is stored.
const char* Skeleton_LastError() { return g_lastError.c_str(); }
void Skeleton_SetLastError(const char* text) { g_lastError = text != nullptr ? text : ""; }

void Skeleton_Unscramble(uint8_t* text, size_t length) {
  uint8_t k = kScrambleSeed;
  for (size_t i = 0; i < length; ++i) {
    text[i] = static_cast<uint8_t>(text[i] - k);
    // The key depends on the position alone, never on the text, so the bytes must be handled from
    // the first one on. Only the low 8 bits are kept: 90 * 91 = 8190 leaves 254 for the second
    // byte.
    k = static_cast<uint8_t>(k * (k + 1));
  }
}

bool Skeleton_SplitPath(const std::string& path, std::string* directory, std::string* name) {
  const size_t slash = path.find_last_of("/\\");
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = path.find_last_of('.');
  // A dot inside a directory is no extension: for "a.b/hero" the dot at 1 lies before the name's
  // start at 4, so the name is "hero". For "dir/.json" both are 4, the name is empty and the split
  // fails.
  if (dot == std::string::npos || dot < start) dot = path.size();
  *directory = path.substr(0, start);
  *name = path.substr(start, dot - start);
  return !name->empty();
}

char* Skeleton_ReadFile(const char* path, size_t* length) {
  *length = 0;
  if (LoadSave_SaveFileExists(path)) {
    // A save file that exists but cannot be read falls through to the bundle.
    if (char* bytes = LoadSave_ReadSaveFile(path, length)) return bytes;
  }
  return LoadSave_ReadBundleFile(path, length);
}

int32_t SkeletonPage_Texture(const skel::AtlasPage* page) {
  const auto* record = page != nullptr ? static_cast<const SkeletonPageTexture*>(page->rendererObject) : nullptr;
  if (record == nullptr) return -1;
  // The entry is asked on each call instead of its texture being copied at load, so a later change
  // to the entry's texture is seen here.
  if (record->pageEntry != nullptr) return record->pageEntry->texture;
  return record->textureId;
}

bool Skeleton_DecodePageFile(const std::string& path, SkeletonPageImage* out) {
  FileText file;
  file.bytes = Skeleton_ReadFile(path.c_str(), &file.length);
  if (file.bytes == nullptr) return false;
  return Skeleton_DecodePage(file.bytes, file.length, path, out);
}

bool Skeleton_DecodePage(const char* bytes, size_t length, const std::string& path, SkeletonPageImage* out) {
  int32_t width = -1, height = -1;
  switch (Image_Recognise(bytes, length)) {
    case ImageKind::RAW: {
      const uint8_t* texels = RawPageTexels(bytes, length, &width, &height);
      if (texels == nullptr) {
        out->message = "Skeleton page " + path + ": RAW image is damaged or truncated\n";
        return false;
      }
      // RawPageTexels has already checked that this many bytes are present.
      out->pixels.assign(texels, texels + size_t(width) * size_t(height) * 4);
      break;
    }
    case ImageKind::ASTC:
      // The back end uploads no compressed texels and has no software decoder.
      out->message = "Skeleton page " + path + ": ASTC images cannot be decoded on this device\n";
      return false;
    default: {
      uint8_t* pixels = Image_Decode(bytes, length, &width, &height, false);
      // Data that does not decode fails without setting a message, so Skeleton_CreatePageTexture
      // has nothing to print for it.
      if (pixels == nullptr) return false;
      out->pixels.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
      Image_FreePixels(pixels);
      break;
    }
  }
  // The sizes are written only on success; after a failure they keep the values the caller had in
  // them.
  out->width = width;
  out->height = height;
  return true;
}

void Skeleton_CreatePageTexture(skel::AtlasPage* page, const std::string& path, void*) {
  if (!g_staged.empty()) {
    // Pages beyond the staged ones share the last.
    const StagedPage& staged = g_staged[std::min(g_stagedNext, g_staged.size() - 1)];
    // The record points at the sprite's entry and has no texture id of its own, so disposing the
    // page never frees the sprite's texture.
    page->rendererObject = new SkeletonPageTexture{staged.entry, -1, false};
    page->width = staged.width;
    page->height = staged.height;
    // The index stops at the last staged page: with two staged pages, three atlas pages take 0, 1
    // and 1.
    if (g_stagedNext + 1 < g_staged.size()) ++g_stagedNext;
    return;
  }
  SkeletonPageImage image;
  if (!Skeleton_DecodePageFile(path, &image)) {
    if (!image.message.empty()) g_Console->Output("%s", image.message.c_str());
    // Without a record, SkeletonPage_Texture answers -1 for the page, and the atlas load itself
    // goes on.
    return;
  }
  const int32_t width = image.width, height = image.height;
  const int32_t id = GR_Texture_CreateFromPixels(width, height, image.pixels.data(), width * height * 4, kSurfaceRGBA8, 0);
  if (id < 0) return;
  page->rendererObject = new SkeletonPageTexture{nullptr, id, false};
  page->width = width;
  page->height = height;
}

void Skeleton_DisposePageTexture(skel::AtlasPage* page) {
  if (!g_disposing) return;
  auto* record = static_cast<SkeletonPageTexture*>(page->rendererObject);
  if (record == nullptr) return;
  // Only a texture made for this page is freed; one behind a page entry has id -1 here, and a
  // borrowed one is left to its owner. The record itself goes in each case.
  if (record->textureId != -1 && !record->borrowed) GR_Texture_Free(record->textureId);
  delete record;
  page->rendererObject = nullptr;
}

CSkeletonSprite::CSkeletonSprite() {
  static uint64_t made = 0;
  // The first sprite gets 1, so 0 is never the serial of an early sprite.
  m_serial = ++made;
}

CSkeletonSprite::~CSkeletonSprite() { Reset(); }

void CSkeletonSprite::Reset() {
  // The data and its reader go before the atlas, as the reader was given a bare pointer to it.
  m_data.reset();
  m_json.reset();
  m_clipper.reset();
  // The flag is up only around the atlas's own destruction; without it the dispose callback
  // returns at once and the page textures would stay allocated.
  g_disposing = true;
  m_atlas.reset();
  g_disposing = false;
  m_premultiplied = false;
}

bool CSkeletonSprite::LoadFromText(const std::string& atlasText, const std::string& jsonText,
                                   const std::string& directory) {
  // When the JSON fails, the atlas just read stays in place. The object is then partly filled and
  // IsValid is false, so callers must look at the result.
  return ReadAtlas(atlasText, directory) && ReadJson(jsonText);
}

bool CSkeletonSprite::ReadAtlas(const std::string& atlasText, const std::string& directory) {
  Reset();
  std::string error;
  m_atlas = skel::Atlas::Read(atlasText, directory, nullptr, kCallbacks, &error);
  if (m_atlas == nullptr) {
    ReportError(error);
    return false;
  }
  return true;
}

bool CSkeletonSprite::ReadJson(const std::string& jsonText) {
  m_json = std::make_unique<skel::SkeletonJson>(m_atlas.get());
  m_data = m_json->Read(jsonText.data(), jsonText.size());
  if (m_data == nullptr) {
    ReportError(m_json->Error());
    return false;
  }
  return true;
}

bool CSkeletonSprite::LoadEmbedded(const uint8_t* data, size_t bytes, int32_t jsonLength, int32_t atlasLength,
                                   int32_t pageCount, const CSprite* sprite) {
  Reset();
  // Negative lengths are refused before they are cast to unsigned, and the sum is taken in 64
  // bits. With 100 bytes of JSON, 50 of atlas and 2 pages, the block must hold at least 100 + 50 +
  // 24 = 174 bytes.
  if (data == nullptr || jsonLength < 0 || atlasLength < 0 || pageCount < 0 ||
      uint64_t(jsonLength) + uint64_t(atlasLength) + uint64_t(pageCount) * 12 > bytes) {
    ReportError("skeleton data is larger than its sprite record");
    return false;
  }
  // The chunk stays as read: the texts are unscrambled in copies.
  std::string json(reinterpret_cast<const char*>(data), size_t(jsonLength));
  std::string atlas(reinterpret_cast<const char*>(data) + jsonLength, size_t(atlasLength));
  Skeleton_Unscramble(reinterpret_cast<uint8_t*>(json.data()), json.size());
  Skeleton_Unscramble(reinterpret_cast<uint8_t*>(atlas.data()), atlas.size());
  g_staged.clear();
  g_stagedNext = 0;
  const uint8_t* records = data + jsonLength + atlasLength;
  for (int32_t i = 0; i < pageCount; ++i) {
    int32_t wh[2];
    // The records follow texts of arbitrary length and may be unaligned, hence the copy. Only the
    // first 8 of each 12 bytes are read.
    std::memcpy(wh, records + size_t(i) * 12, sizeof(wh));
    TPageEntry* entry = sprite != nullptr && size_t(i) < sprite->frameEntries.size() ? sprite->frameEntries[size_t(i)]
                                                                                      : nullptr;
    g_staged.push_back({entry, wh[0], wh[1]});
  }
  const bool ok = LoadFromText(atlas, json, "");
  // Emptied after a failure too: entries left here would make a later load from files take these
  // pages instead of its images.
  g_staged.clear();
  return ok;
}

bool CSkeletonSprite::LoadFromFile(const char* path) {
  Reset();
  std::string directory, name;
  if (path == nullptr || !Skeleton_SplitPath(path, &directory, &name)) return false;
  // An empty list is what sends the page callback to the image files.
  g_staged.clear();
  return LoadFilesSync(name, directory);
}

bool CSkeletonSprite::LoadFilesSync(const std::string& name, const std::string& directory) {
  FileText atlas, json;
  // Both files are read before either is parsed, so a missing JSON stops the load before any page
  // texture is made. If both are missing, the JSON is the one reported.
  atlas.bytes = Skeleton_ReadFile((directory + name + ".atlas").c_str(), &atlas.length);
  json.bytes = Skeleton_ReadFile((directory + name + ".json").c_str(), &json.length);
  if (json.bytes == nullptr || atlas.bytes == nullptr) {
    ReportError(json.bytes == nullptr ? "skeleton file missing" : "atlas file missing");
    return false;
  }
  if (!ReadAtlas(std::string(atlas.bytes, atlas.length), directory)) {
    Reset();
    return false;
  }
  // The atlas is told as soon as it is made, whatever the JSON then gives.
  if (!m_atlas->regions.empty()) {
    const skel::AtlasRegion& r = *m_atlas->regions.front();
    g_Console->Output("First region name: %s, x: %d, y: %d\n", r.name.c_str(), r.x, r.y);
  }
  if (!m_atlas->pages.empty()) {
    const skel::AtlasPage& p = *m_atlas->pages.front();
    g_Console->Output("First page name: %s, size: %d, %d\n", p.name.c_str(), p.width, p.height);
  }
  if (!ReadJson(std::string(json.bytes, json.length))) {
    // Drops the atlas that was read successfully, along with its page textures, so a failed file
    // load leaves the sprite empty.
    Reset();
    return false;
  }
  g_Console->Output("Default skin name: %s\n", m_data->defaultSkin != nullptr ? m_data->defaultSkin->name.c_str() : "");
  return true;
}

int32_t CSkeletonSprite::GetAtlasPageCount() const {
  return m_atlas != nullptr ? static_cast<int32_t>(m_atlas->pages.size()) : 0;
}

int32_t CSkeletonSprite::GetAtlasPageTexture(int32_t n) const {
  // The same -1 also stands for a page that has no texture.
  if (m_atlas == nullptr || m_atlas->pages.empty()) return -1;
  // Past the last page answers the first.
  const size_t i = n <= 0 || size_t(n) >= m_atlas->pages.size() ? 0 : size_t(n);
  return SkeletonPage_Texture(m_atlas->pages[i].get());
}

// This and the three lists below append in data order and do not clear the vector first.
void CSkeletonSprite::ListAnimationNames(std::vector<std::string>* out) const {
  if (out == nullptr || m_data == nullptr) return;
  for (const skel::Animation& a : m_data->animations) out->push_back(a.name);
}

void CSkeletonSprite::ListSkinNames(std::vector<std::string>* out) const {
  if (out == nullptr || m_data == nullptr) return;
  for (const auto& s : m_data->skins) out->push_back(s->name);
}

void CSkeletonSprite::ListBoneNames(std::vector<std::string>* out) const {
  if (out == nullptr || m_data == nullptr) return;
  for (const skel::BoneData& b : m_data->bones) out->push_back(b.name);
}

void CSkeletonSprite::ListSlotNames(std::vector<std::string>* out) const {
  if (out == nullptr || m_data == nullptr) return;
  for (const skel::SlotData& s : m_data->slots) out->push_back(s.name);
}

std::vector<std::string> CSkeletonSprite::GetSlotAttachmentNames(const std::string& slotName) const {
  std::set<std::string> names;
  const int slot = m_data != nullptr ? m_data->FindSlot(slotName) : -1;
  if (slot < 0) return {};
  for (const auto& skin : m_data->skins) {
    for (const auto& [key, attachment] : skin->entries) {
      // The name comes from the skin's key, not from the attachment itself, and the set drops
      // repeats between skins.
      if (key.first == slot) names.insert(key.second);
    }
  }
  return {names.begin(), names.end()};
}

skel::SkeletonClipping* CSkeletonSprite::Clipper() {
  // The sprite owns the clipper and Reset destroys it, so the pointer must not be kept across a
  // reload.
  if (m_clipper == nullptr) m_clipper = std::make_unique<skel::SkeletonClipping>();
  return m_clipper.get();
}
