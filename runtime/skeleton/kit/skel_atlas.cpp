/*
 * Parses the text form of an atlas into pages and regions and turns pixel rectangles into texture
 * coordinates. Read walks the text line by line, keeping a current page and a current region, and
 * sends every "key: value" line to the reader for whichever of the two is open. Once the text is
 * consumed it fills in missing original sizes, runs the page callback and computes texture
 * coordinates, in that order, because the callback may set the page size those coordinates divide
 * by. The atlas owns its pages and regions, and a region refers to its page by plain pointer.
 */
#include "runtime/skeleton/kit/skel_atlas.h"

#include <cerrno>
#include <cstdlib>

namespace skel {

namespace {

// Sizes beyond this are not images any device draws; they mark damaged text.
constexpr long kMaxAtlasCoordinate = 1 << 20;

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

// "a, b, c" -> integers; false for anything else or a count other than wanted.
bool ParseInts(const std::string& text, size_t wanted, int* out) {
  size_t count = 0;
  const char* p = text.c_str();
  while (true) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') break;
    // Checked before the store below, so a list that is too long cannot write past the caller's
    // array.
    if (count == wanted) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a stale value would
    // reject a good number.
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    // end == p means no digits were read. The range limit also keeps later sums such as x + width
    // well inside an int.
    if (end == p || errno != 0 || v < -kMaxAtlasCoordinate || v > kMaxAtlasCoordinate) return false;
    out[count++] = static_cast<int>(v);
    p = end;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == ',') ++p;
    else if (*p != '\0') return false;
  }
  return count == wanted;
}

// Carries the error target and line number to the key readers. Fail returns false so that a reader
// can report and leave in one statement; error must not be null, since it is written without a
// check.
struct LineError {
  std::string* error;
  int line;
  bool Fail(const std::string& what) const {
    *error = "atlas line " + std::to_string(line) + ": " + what;
    return false;
  }
};

bool ReadPageKey(AtlasPage* page, const std::string& key, const std::string& value, const LineError& err) {
  if (key == "size") {
    int wh[2];
    // The numbers go into a local array first, so the page keeps its old size when the line is
    // refused.
    if (!ParseInts(value, 2, wh) || wh[0] < 0 || wh[1] < 0) return err.Fail("bad page size \"" + value + "\"");
    page->width = wh[0];
    page->height = wh[1];
  } else if (key == "pma") {
    // Any value other than "true" counts as false and is not an error.
    page->premultiplied = value == "true";
  }
  // format, filter and repeat are the texture owner's business.
  return true;
}

// Values are parsed into v and copied to the region after the checks pass. Positions and sizes
// must not be negative, while offsets and index may be. A key not listed here is accepted and
// ignored.
bool ReadRegionKey(AtlasRegion* region, const std::string& key, const std::string& value, const LineError& err) {
  int v[4];
  if (key == "xy") {
    if (!ParseInts(value, 2, v) || v[0] < 0 || v[1] < 0) return err.Fail("bad region position \"" + value + "\"");
    region->x = v[0];
    region->y = v[1];
  } else if (key == "size") {
    if (!ParseInts(value, 2, v) || v[0] < 0 || v[1] < 0) return err.Fail("bad region size \"" + value + "\"");
    region->width = v[0];
    region->height = v[1];
  } else if (key == "bounds") {
    if (!ParseInts(value, 4, v) || v[0] < 0 || v[1] < 0 || v[2] < 0 || v[3] < 0) {
      return err.Fail("bad region bounds \"" + value + "\"");
    }
    region->x = v[0];
    region->y = v[1];
    region->width = v[2];
    region->height = v[3];
  } else if (key == "orig") {
    if (!ParseInts(value, 2, v) || v[0] < 0 || v[1] < 0) return err.Fail("bad region original size \"" + value + "\"");
    region->originalWidth = v[0];
    region->originalHeight = v[1];
  } else if (key == "offset") {
    if (!ParseInts(value, 2, v)) return err.Fail("bad region offset \"" + value + "\"");
    region->offsetX = v[0];
    region->offsetY = v[1];
  } else if (key == "offsets") {
    if (!ParseInts(value, 4, v) || v[2] < 0 || v[3] < 0) return err.Fail("bad region offsets \"" + value + "\"");
    region->offsetX = v[0];
    region->offsetY = v[1];
    region->originalWidth = v[2];
    region->originalHeight = v[3];
  } else if (key == "rotate") {
    // Two spellings are taken for each of the two supported states; another angle fails the read,
    // because UpdateUVs and the attachment code handle 0 and 90 alone.
    if (value == "true" || value == "90") region->degrees = 90;
    else if (value == "false" || value == "0") region->degrees = 0;
    else return err.Fail("unsupported region rotation \"" + value + "\"");
  } else if (key == "index") {
    if (!ParseInts(value, 1, v)) return err.Fail("bad region index \"" + value + "\"");
    region->index = v[0];
  }
  return true;
}

}  // namespace

void AtlasRegion::UpdateUVs() {
  // A page without a size yet gives all zeros instead of a division by zero.
  if (page == nullptr || page->width <= 0 || page->height <= 0) {
    u = v = u2 = v2 = 0;
    return;
  }
  const float pw = static_cast<float>(page->width), ph = static_cast<float>(page->height);
  u = static_cast<float>(x) / pw;
  v = static_cast<float>(y) / ph;
  // A turned region occupies height x width on the page.
  const int w = degrees == 90 ? height : width;
  // Example: x 2, y 2, width 16, height 8 at 90 degrees on a 64 x 64 page covers 8 x 16 pixels, so
  // u2 = 10/64 and v2 = 18/64.
  const int h = degrees == 90 ? width : height;
  u2 = static_cast<float>(x + w) / pw;
  v2 = static_cast<float>(y + h) / ph;
}

std::unique_ptr<Atlas> Atlas::Read(const std::string& text, const std::string& directory, void* rendererObject,
                                   const AtlasCallbacks& callbacks, std::string* error) {
  auto atlas = std::make_unique<Atlas>(callbacks, rendererObject);
  AtlasPage* page = nullptr;
  AtlasRegion* region = nullptr;
  bool expectPage = true;
  int lineNumber = 0;
  size_t pos = 0;
  // With <=, the text after a final newline is handled as one more empty line. The loop ends
  // because pos becomes text.size() + 1 after the last line.
  while (pos <= text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    const std::string line = Trim(text.substr(pos, eol - pos));
    pos = eol + 1;
    ++lineNumber;
    const LineError err{error, lineNumber};
    if (line.empty()) {
      // A blank line lets the next line without a colon open a page. The page pointer itself
      // stays, so a key straight after the blank line still goes to the previous page.
      expectPage = true;
      region = nullptr;
      continue;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos) {
      if (expectPage) {
        page = atlas->AddPage(line);
        expectPage = false;
      } else {
        // page is not null here: expectPage starts true and is cleared only once a page exists.
        region = atlas->AddRegion(line, page);
      }
      continue;
    }
    if (page == nullptr) {
      err.Fail("key before any page");
      return nullptr;
    }
    expectPage = false;
    const std::string key = Trim(line.substr(0, colon));
    const std::string value = Trim(line.substr(colon + 1));
    // The same key can mean different things: "size" sets the page until a region has been opened,
    // and that region afterwards.
    const bool ok = region != nullptr ? ReadRegionKey(region, key, value, err) : ReadPageKey(page, key, value, err);
    if (!ok) return nullptr;
  }
  // Done after parsing because keys may come in any order. Both values at 0 stand for no original
  // size given, so the region counts as uncropped.
  for (auto& r : atlas->regions) {
    if (r->originalWidth == 0 && r->originalHeight == 0) {
      r->originalWidth = r->width;
      r->originalHeight = r->height;
    }
  }
  // Pages take their textures (and maybe their sizes) in file order, then the
  // regions their texture coordinates.
  if (callbacks.createPage != nullptr) {
    for (auto& p : atlas->pages) callbacks.createPage(p.get(), directory + p->name, rendererObject);
  }
  for (auto& r : atlas->regions) r->UpdateUVs();
  return atlas;
}

// The body runs before the members are destroyed, so the callback still receives a live page.
Atlas::~Atlas() {
  if (m_callbacks.disposePage != nullptr) {
    for (auto& p : pages) m_callbacks.disposePage(p.get());
  }
}

// Linear search in file order; when names repeat, the first region wins. The pointer belongs to
// the atlas.
const AtlasRegion* Atlas::FindRegion(const std::string& name) const {
  for (const auto& r : regions) {
    if (r->name == name) return r.get();
  }
  return nullptr;
}

AtlasPage* Atlas::AddPage(const std::string& name) {
  // Held by unique_ptr so that the returned pointer, and the page pointers kept in regions,
  // survive growth of the vector.
  pages.push_back(std::make_unique<AtlasPage>());
  pages.back()->name = name;
  return pages.back().get();
}

AtlasRegion* Atlas::AddRegion(const std::string& name, AtlasPage* page) {
  regions.push_back(std::make_unique<AtlasRegion>());
  regions.back()->name = name;
  regions.back()->page = page;
  return regions.back().get();
}

}  // namespace skel
