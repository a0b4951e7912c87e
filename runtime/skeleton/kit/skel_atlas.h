// The kit's text atlas: pages (one image each) cut into named regions.
//
//   hero.png                 page: a line without ':' after a blank line (or first)
//   size: 64, 64             page keys: size, format, filter, repeat, pma
//   arm                      region: a line without ':' inside a page
//     xy: 2, 2               region keys: xy, size, bounds, orig, offset(s),
//     size: 16, 16           rotate, index
//
// Atlas text is untrusted: a malformed line or number fails the read with a
// message; nothing is half-made.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace skel {

struct AtlasPage {
  std::string name;
  int width = 0, height = 0;
  bool premultiplied = false;
  void* rendererObject = nullptr;  // the owner's texture record
};

struct AtlasRegion {
  std::string name;
  AtlasPage* page = nullptr;
  int x = 0, y = 0, width = 0, height = 0;          // on the page
  int originalWidth = 0, originalHeight = 0;        // before whitespace was cut
  int offsetX = 0, offsetY = 0;
  int degrees = 0;  // 0 or 90: stored turned on the page
  int index = -1;
  float u = 0, v = 0, u2 = 0, v2 = 0;
  void UpdateUVs();  // from the position and the page's size
};

// Called once per page in file order while an atlas is made (the page may take
// a size there), and once per page when it is disposed.
struct AtlasCallbacks {
  void (*createPage)(AtlasPage* page, const std::string& path, void* atlasRendererObject) = nullptr;
  void (*disposePage)(AtlasPage* page) = nullptr;
};

class Atlas {
 public:
  // Null on failure with *error set. `directory` is joined with page names to
  // give the paths the page callback receives.
  static std::unique_ptr<Atlas> Read(const std::string& text, const std::string& directory, void* rendererObject,
                                     const AtlasCallbacks& callbacks, std::string* error);
  // A one-page atlas built by hand (custom attachments).
  Atlas(const AtlasCallbacks& callbacks, void* rendererObject) : m_callbacks(callbacks), rendererObject(rendererObject) {}
  ~Atlas();
  Atlas(const Atlas&) = delete;
  Atlas& operator=(const Atlas&) = delete;

  const AtlasRegion* FindRegion(const std::string& name) const;
  AtlasPage* AddPage(const std::string& name);
  AtlasRegion* AddRegion(const std::string& name, AtlasPage* page);

  std::vector<std::unique_ptr<AtlasPage>> pages;
  std::vector<std::unique_ptr<AtlasRegion>> regions;

 private:
  AtlasCallbacks m_callbacks;

 public:
  void* rendererObject;
};

}  // namespace skel
