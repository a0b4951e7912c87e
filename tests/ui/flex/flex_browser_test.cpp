// The flex engine against a browser: the trees of browser_cases.txt laid out by
// the engine must give the boxes headless Chromium gave for the same trees
// (browser_boxes.tsv, written once by browser_table.py). Unrounded boxes match
// the browser's within its layout precision (1/64 pixel); rounded ones match the
// browser's edges rounded to whole pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/ui/flex/flex_node.h"

namespace {

// Turns each text case into a tree of CSS strings, builds engine nodes from it, lays them out and
// compares the boxes with the browser's by position in a list. ReadCases supplies the test
// parameters and ReadTable the expected boxes, joined by case name. Both lists of boxes must be in
// pre-order and have an entry for hidden nodes too, or later boxes would be compared with the
// wrong node. Each case is laid out twice, from a newly built tree each time: once unrounded, once
// on whole pixels.
struct CaseNode {
  std::string css;
  std::vector<CaseNode> children;
};

struct Case {
  std::string name;
  CaseNode root;
};

// Strips spaces and tabs at both ends. A blank string has no first character to find and returns
// "" before the meaningless end position is used.
std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// A line starting with "case " opens a case; the lines after it are its nodes, nested by two
// spaces a level. Blank lines and those starting with # are skipped.
std::vector<Case> ReadCases() {
  std::ifstream in(std::string(ORV_SOURCE_DIR) + "/tests/ui/flex/browser_cases.txt");
  std::vector<Case> cases;
  // The path from the current root down to the last node read: stack[d] is the open node at depth
  // d. The pointers lead into vectors that still grow, so an entry must be gone before its vector
  // can move it.
  std::vector<CaseNode*> stack;
  std::string line;
  while (std::getline(in, line)) {
    const std::string body = Trim(line);
    if (body.empty() || body[0] == '#') continue;
    if (body.rfind("case ", 0) == 0) {
      cases.push_back({Trim(body.substr(5)), {}});
      // Adding a case may have moved the earlier ones, and their roots with them.
      stack.clear();
      continue;
    }
    // Counted on the untrimmed line, since the indent is the nesting: four spaces give depth 2. A
    // node may be at most one level deeper than the line before it.
    const size_t depth = line.find_first_not_of(' ') / 2;
    CaseNode node{Trim(body.substr(4)), {}};
    // Closes the previous node at this depth and all below it. This has to come before the
    // push_back further down, which may move the siblings that those entries point to.
    stack.resize(depth);
    if (depth == 0) {
      cases.back().root = node;
      stack.push_back(&cases.back().root);
    } else {
      stack[depth - 1]->children.push_back(node);
      stack.push_back(&stack[depth - 1]->children.back());
    }
  }
  return cases;
}

// name -> boxes ("none" for a hidden box: empty vector).
std::map<std::string, std::vector<std::vector<float>>> ReadTable() {
  std::ifstream in(std::string(ORV_SOURCE_DIR) + "/tests/ui/flex/browser_boxes.tsv");
  std::map<std::string, std::vector<std::vector<float>>> table;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // The name ends at the tab; after it come boxes split by semicolons, each with four numbers
    // split by commas.
    const size_t tab = line.find('\t');
    std::vector<std::vector<float>> boxes;
    std::stringstream all(line.substr(tab + 1));
    std::string box;
    while (std::getline(all, box, ';')) {
      std::vector<float> v;
      std::stringstream one(box);
      std::string num;
      while (std::getline(one, num, ',')) {
        // "none" adds no number, so a hidden box ends up as an empty vector and still takes its
        // place in the list.
        if (num != "none") v.push_back(std::strtof(num.c_str(), nullptr));
      }
      boxes.push_back(v);
    }
    table[line.substr(0, tab)] = boxes;
  }
  return table;
}

// Reads "auto", a percentage or a plain length. strtof stops at the first character that is not
// part of the number, so "25%" gives 25 and the last character makes it a percentage. The text
// must not be empty.
flex::Value Length(const std::string& v) {
  if (v == "auto") return flex::Value::AutoValue();
  const float n = std::strtof(v.c_str(), nullptr);
  return v.back() == '%' ? flex::Value::Percent(n) : flex::Value::Point(n);
}

// A keyword's place in the list becomes the enum value: "row" is third in kDir and gives value 2.
// An unknown word fails the test but lets it run on with value 0.
template <typename E, size_t N>
E Enum(const std::string& v, const char* const (&names)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (v == names[i]) return E(i);
  ADD_FAILURE() << "unknown value " << v;
  return E(0);
}

// The CSS declarations the cases use, onto an engine style.
void Apply(flex::Style& s, const std::string& css) {
  // These four lists must keep the order of the engine's enums; a swapped pair would set the wrong
  // style without any error here.
  static const char* const kAlign[] = {"auto", "flex-start", "center", "flex-end", "stretch", "baseline",
                                       "space-between", "space-around", "space-evenly"};
  static const char* const kDir[] = {"column", "column-reverse", "row", "row-reverse"};
  static const char* const kWrap[] = {"nowrap", "wrap", "wrap-reverse"};
  static const char* const kJustify[] = {"flex-start", "center", "flex-end", "space-between", "space-around",
                                         "space-evenly"};
  std::stringstream all(css);
  std::string decl;
  while (std::getline(all, decl, ';')) {
    const size_t colon = decl.find(':');
    // Skips leftovers without a colon, such as a blank after the last semicolon.
    if (colon == std::string::npos) continue;
    const std::string key = Trim(decl.substr(0, colon)), v = Trim(decl.substr(colon + 1));
    const std::map<std::string, flex::Edge> edges = {
        {"left", flex::EdgeLeft}, {"top", flex::EdgeTop}, {"right", flex::EdgeRight}, {"bottom", flex::EdgeBottom}};
    // Side names are shared: "margin-left" loses its first 7 characters and looks up "left", while
    // a bare "left" sets the position. A key that matches nothing fails the test, so a case can't
    // use a property that is silently ignored.
    if (key == "width") s.dimension[0] = Length(v);
    else if (key == "height") s.dimension[1] = Length(v);
    else if (key == "min-width") s.minDimension[0] = Length(v);
    else if (key == "min-height") s.minDimension[1] = Length(v);
    else if (key == "max-width") s.maxDimension[0] = Length(v);
    else if (key == "max-height") s.maxDimension[1] = Length(v);
    else if (key == "flex-direction") s.flexDirection = Enum<flex::FlexDirection>(v, kDir);
    else if (key == "flex-wrap") s.flexWrap = Enum<flex::Wrap>(v, kWrap);
    else if (key == "flex-grow") s.flexGrow = std::strtof(v.c_str(), nullptr);
    else if (key == "flex-shrink") s.flexShrink = std::strtof(v.c_str(), nullptr);
    else if (key == "flex-basis") s.flexBasis = Length(v);
    else if (key == "justify-content") s.justifyContent = Enum<flex::Justify>(v, kJustify);
    else if (key == "align-items") s.alignItems = Enum<flex::Align>(v, kAlign);
    else if (key == "align-self") s.alignSelf = Enum<flex::Align>(v, kAlign);
    else if (key == "align-content") s.alignContent = Enum<flex::Align>(v, kAlign);
    else if (key == "column-gap") s.gap[int(flex::Gutter::Column)] = std::strtof(v.c_str(), nullptr);
    else if (key == "row-gap") s.gap[int(flex::Gutter::Row)] = std::strtof(v.c_str(), nullptr);
    else if (key == "direction") s.direction = v == "rtl" ? flex::Direction::RTL : flex::Direction::LTR;
    else if (key == "display") s.display = v == "none" ? flex::Display::None : flex::Display::Flex;
    else if (key == "position") s.positionType = v == "absolute" ? flex::PositionType::Absolute : flex::PositionType::Relative;
    else if (key == "padding") s.padding[flex::EdgeAll] = Length(v);
    else if (key == "margin") s.margin[flex::EdgeAll] = Length(v);
    else if (key.rfind("padding-", 0) == 0) s.padding[edges.at(key.substr(8))] = Length(v);
    else if (key.rfind("margin-", 0) == 0) s.margin[edges.at(key.substr(7))] = Length(v);
    else if (edges.count(key)) s.position[edges.at(key)] = Length(v);
    else ADD_FAILURE() << "unknown declaration " << key;
  }
}

// The vector owns the nodes and the tree links them by plain pointer. It may grow during the
// recursion, but that moves only the unique_ptrs, so n stays valid.
flex::Node* BuildBrowserNode(std::vector<std::unique_ptr<flex::Node>>& owned, const CaseNode& c) {
  owned.push_back(std::make_unique<flex::Node>());
  flex::Node* n = owned.back().get();
  Apply(n->Mutable(), c.css);
  for (const CaseNode& k : c.children) n->InsertChild(BuildBrowserNode(owned, k), n->ChildCount());
  return n;
}

// Pre-order boxes relative to the root: x, y, w, h.
void CollectBrowserBoxes(const flex::Node* n, float ox, float oy, std::vector<std::vector<float>>& out) {
  const flex::Layout& l = n->GetLayout();
  const bool hidden = n->GetStyle().display == flex::Display::None;
  // A layout position is relative to the parent, so the parent's origin is added on the way down.
  const float x = ox + l.left, y = oy + l.top;
  out.push_back(hidden ? std::vector<float>{} : std::vector<float>{x, y, l.width, l.height});
  // Goes on below a hidden node as well, to keep the indices in step with the table.
  for (size_t i = 0; i < n->ChildCount(); ++i) CollectBrowserBoxes(n->Child(i), x, y, out);
}

std::vector<std::vector<float>> Layout(const Case& c, float pointScale) {
  std::vector<std::unique_ptr<flex::Node>> owned;
  flex::Node* root = BuildBrowserNode(owned, c.root);
  // No size is given from outside, so the root is sized by its own declarations and content. A
  // scale of 0 leaves the boxes unrounded.
  flex::CalculateLayout(root, flex::kUndefined, flex::kUndefined, flex::Direction::LTR, pointScale);
  std::vector<std::vector<float>> out;
  CollectBrowserBoxes(root, 0, 0, out);
  return out;
}

// GoogleTest finds this by its name and uses it to print the parameter; otherwise a failure would
// show the raw bytes of the case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FlexBrowser : public ::testing::TestWithParam<Case> {};

TEST_P(FlexBrowser, MatchesTheBrowsersBoxes) {
  // Read once, by the first case to run, and shared by the rest.
  static const auto table = ReadTable();
  const Case& c = GetParam();
  const auto it = table.find(c.name);
  // Has to stop the test, because the next line dereferences the iterator.
  ASSERT_NE(it, table.end()) << "no browser boxes for " << c.name << ": run browser_table.py";
  const auto& expect = it->second;
  const auto exact = Layout(c, 0.0f);
  const auto rounded = Layout(c, 1.0f);
  ASSERT_EQ(exact.size(), expect.size());
  for (size_t i = 0; i < expect.size(); ++i) {
    SCOPED_TRACE("box " + std::to_string(i));
    if (expect[i].empty()) continue;  // hidden in the browser: no box to compare
    // Fails if the engine hides a box that the browser shows, before the loop reads four fields
    // from an empty vector.
    ASSERT_EQ(exact[i].size(), 4u);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(exact[i][k], expect[i][k], 0.02f) << "unrounded, field " << k;
    // Whole pixels: the browser's edges rounded, as the engine rounds its own.
    const float l = std::round(expect[i][0]), t = std::round(expect[i][1]);
    // Edges are rounded, not sizes, so that neighbours still meet. With x 10.4 and width 20.4 the
    // edges 10.4 and 30.8 become 10 and 31, a width of 21, where rounding the width itself would
    // give 20.
    const float r = std::round(expect[i][0] + expect[i][2]), b = std::round(expect[i][1] + expect[i][3]);
    const std::vector<float> want = {l, t, r - l, b - t};
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(rounded[i][k], want[k], 0.001f) << "rounded, field " << k;
  }
}

// The case file is read when the tests are registered, before any of them runs. Case names become
// part of the test names, so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FlexBrowser, ::testing::ValuesIn(ReadCases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
