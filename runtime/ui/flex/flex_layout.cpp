// Flex layout pass. Sizes are border boxes (padding included); a node's margins
// belong to its parent's arithmetic. The pass follows the flexbox rules: flex
// base sizes, lines, resolving flexible lengths with min/max freezing, line cross
// sizes, align-content, stretch, justify-content and auto margins, then absolute
// children against the padding box. Percentages of an undefined length are auto.
// An item's automatic minimum size is 0: items shrink below their content.
#include <algorithm>
#include <cmath>

#include "runtime/ui/flex/flex_node.h"

namespace flex {
namespace {

// Limits the measured sizes kept for one node; Layout drops the oldest when the list is full.
constexpr size_t kMeasureCacheSize = 16;

// Undefined lengths are NaN, and NaN is not equal to itself. With a plain == a query holding an
// undefined length would miss the cache each time.
bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// An entry answers a query only when the whole set of inputs agrees. The owner's size belongs to
// that set because percentages resolve against it: a width of 50% is 100 for an owner of 200 and
// 200 for an owner of 400.
bool Matches(const CacheEntry& e, float aw, float ah, MeasureMode wm, MeasureMode hm, float ow, float oh) {
  return e.widthMode == wm && e.heightMode == hm && SameFloat(e.availWidth, aw) && SameFloat(e.availHeight, ah) &&
         SameFloat(e.ownerWidth, ow) && SameFloat(e.ownerHeight, oh);
}

// Undefined must not reach a sum, since one NaN would spread to the total.
float OrZero(float v) { return IsDefined(v) ? v : 0.0f; }

// Clamps a border-box length by min and max, never below its padding.
float Clamp(float v, float minV, float maxV, float padding) {
  // Max is applied before min, so min wins when the two cross: 80 with max 50 and min 60 becomes
  // 50 and then 60. Padding comes last and beats both.
  if (IsDefined(maxV)) v = std::min(v, maxV);
  if (IsDefined(minV)) v = std::max(v, minV);
  return std::max(v, padding);
}

// Gives a child's direction before Layout has run on it. It has to follow the same rule as Layout,
// or parent and child would disagree on which physical edge is the start.
Direction OwnDirection(const Style& s, Direction parent) {
  return s.direction == Direction::LTR || s.direction == Direction::RTL ? s.direction : parent;
}

// Padding plus border of each physical edge: the room between a box's edge and
// its content.
void Inner(const Style& s, Direction dir, float percentOf, float out[4]) {
  // The four edges resolve percentages against the same length, top and bottom included. Negative
  // padding counts as 0, and the border is added after that: 10% of 200 with a border of 2 gives
  // 22.
  for (int e = 0; e < 4; ++e)
    out[e] = std::max(0.0f, OrZero(Resolve(EdgeValue(s.padding, Edge(e), dir), percentOf))) +
             BorderValue(s.border, Edge(e), dir);
}

// Flex factors and gaps that are not finite and positive count as 0.
float Factor(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }

bool IsRow(FlexDirection d) { return d == FlexDirection::Row || d == FlexDirection::RowReverse; }

// Working record of one in-flow child during a single Compute call. base is the flex base size,
// hyp is base after its limits, and target is the main size once flexing is done. Sizes are border
// boxes with margins kept apart. Positions count from the flow start inside the padding and become
// left and top at the very end.
struct Item {
  Node* node;
  float base = 0, hyp = 0, target = 0, cross = 0;
  float mainMargin[2] = {0, 0};   // flow start, flow end
  float crossMargin[2] = {0, 0};  // flow start, flow end
  bool mainAuto[2] = {false, false};
  bool crossAuto[2] = {false, false};
  float minMain = kUndefined, maxMain = kUndefined, padMain = 0;
  float mainPos = 0, crossPos = 0;
  // Set once ResolveFlexible has settled target; later rounds then treat the item as fixed.
  bool frozen = false;
  Align align = Align::Stretch;
  float baseline = kUndefined;  // from the border box's top; baseline-aligned items of a row only
  float OuterMain() const { return target + mainMargin[0] + mainMargin[1]; }
  float OuterCross() const { return cross + crossMargin[0] + crossMargin[1]; }
};

// Names its items by an index range, so lines can be built only after the list of items is
// complete.
struct Line {
  size_t first = 0, count = 0;
  float cross = 0, crossPos = 0;
  float ascent = 0;  // the deepest baseline of its baseline-aligned items, margins included
};

}  // namespace

// Holds the functions that read and write a node's layout fields directly. A calculation runs
// Layout on the root, which recurses through Compute, then PlaceRoot, and finally Round, which
// turns the unrounded boxes into the layout that callers read.
class LayoutPass {
 public:
  // aw and ah are the available sizes, and wm and hm tell how to take them: exact, at most, or
  // undefined. ow and oh are the owner's sizes, used for percentages. With perform false it finds
  // the node's size; with perform true it also places the subtree.
  static Size Layout(Node* n, float aw, float ah, MeasureMode wm, MeasureMode hm, float ow, float oh, bool perform,
                     Direction parentDir);
  // Compute writes the box and margins of a node's children, but the root has no parent to do that
  // for it.
  static void PlaceRoot(Node* root, const Size& size, const float margin[4]) {
    root->width_ = size.width;
    root->height_ = size.height;
    root->left_ = margin[EdgeLeft];
    root->top_ = margin[EdgeTop];
    for (int e = 0; e < 4; ++e) root->margin_[e] = margin[e];
  }
  // A hidden node and its subtree take no room: empty boxes at the parent's corner.
  static void Hide(Node* n) {
    n->left_ = n->top_ = n->width_ = n->height_ = 0;
    // Dropping the entry makes the next Layout compute this node again once it is shown. A cache
    // hit would return the old size while the boxes below stayed zero.
    n->hasLayoutEntry_ = false;
    for (Node* c : n->children_) Hide(c);
  }
  // parentWidth and parentHeight: the parent's rounded size (for the root, the
  // room it was laid out in).
  static void Round(Node* n, float parentAbsLeft, float parentAbsTop, float roundedParentLeft, float roundedParentTop,
                    float parentWidth, float parentHeight, float scale);

 private:
  static Size Compute(Node* n, float aw, float ah, MeasureMode wm, MeasureMode hm, float ow, float oh, bool perform);
  static void PlaceAbsolute(Node* n, Node* c, float width, float height, const float pad[4], bool perform);
  // The baseline of a node laid out at its final size: that of its first
  // baseline-aligned child (else its first child in the flow) plus the child's
  // top, down to a node without children, whose baseline is its bottom.
  static float Baseline(Node* n, float width, float height, float ow, float oh, Direction dir);
  // Reads offsets and sizes already stored in the subtree, so n must have been laid out first.
  static float LaidOutBaseline(const Node* n);
};

namespace {

// The axis geometry of one container, with the physical edges of each flow side.
struct Axes {
  bool row;
  bool mainReversed;
  // Holds wrap-reverse alone. The flip of a column's horizontal cross axis in right-to-left text
  // is not included, so code that turns cross positions into offsets has to add it.
  bool crossReversed;
  int mainIdx, crossIdx;
  Edge mainEdge[2];   // flow start, flow end
  Edge crossEdge[2];  // flow start, flow end
};

Axes MakeAxes(const Style& s, Direction dir) {
  Axes a{};
  a.row = IsRow(s.flexDirection);
  bool reversed = s.flexDirection == FlexDirection::RowReverse || s.flexDirection == FlexDirection::ColumnReverse;
  // A right-to-left row runs from the right, so row-reverse in that direction runs from the left
  // again.
  if (a.row && dir == Direction::RTL) reversed = !reversed;
  a.mainReversed = reversed;
  a.crossReversed = s.flexWrap == Wrap::WrapReverse;
  a.mainIdx = a.row ? 0 : 1;
  a.crossIdx = a.row ? 1 : 0;
  Edge mainStart = a.row ? EdgeLeft : EdgeTop, mainEnd = a.row ? EdgeRight : EdgeBottom;
  Edge crossStart = a.row ? EdgeTop : EdgeLeft, crossEnd = a.row ? EdgeBottom : EdgeRight;
  // In a column the cross axis is horizontal, so right-to-left swaps its start and end. This
  // precedes the wrap-reverse choice below, so the two together flip twice and lines start at the
  // left again.
  if (!a.row && dir == Direction::RTL) std::swap(crossStart, crossEnd);
  a.mainEdge[0] = a.mainReversed ? mainEnd : mainStart;
  a.mainEdge[1] = a.mainReversed ? mainStart : mainEnd;
  a.crossEdge[0] = a.crossReversed ? crossEnd : crossStart;
  a.crossEdge[1] = a.crossReversed ? crossStart : crossEnd;
  return a;
}

Align SelfAlign(const Style& parent, const Style& child) {
  // The child's own setting comes first, then the parent's alignItems. If that is Auto too, the
  // item sits at the flow start.
  Align a = child.alignSelf == Align::Auto ? parent.alignItems : child.alignSelf;
  return a == Align::Auto ? Align::FlexStart : a;
}

// Resolves the flexible lengths of one line (flexbox "resolving flexible lengths").
void ResolveFlexible(std::vector<Item>& items, size_t first, size_t count, float innerMain, float gaps) {
  float hypSum = 0;
  for (size_t i = first; i < first + count; ++i) hypSum += items[i].hyp + items[i].mainMargin[0] + items[i].mainMargin[1];
  // Decided once for the line: the rounds below do not switch between growing and shrinking.
  const bool growing = hypSum < innerMain;
  float initialFree = innerMain - gaps;
  for (size_t i = first; i < first + count; ++i) {
    Item& it = items[i];
    const Style& s = it.node->GetStyle();
    const float factor = Factor(growing ? FlexGrowOf(s) : FlexShrinkOf(s));
    it.target = it.hyp;
    // An item that cannot move in the chosen direction is settled at once. That is one with no
    // factor, or one whose limits already pushed it the other way, such as a base of 120 cut to a
    // maximum of 100 while the line grows.
    it.frozen = factor <= 0 || (growing && it.base > it.hyp) || (!growing && it.base < it.hyp);
    initialFree -= (it.frozen ? it.hyp : it.base) + it.mainMargin[0] + it.mainMargin[1];
  }
  // Each round shares out the free space and freezes items that hit a limit. With 300 of room,
  // bases 100 and 50 and grow 1 and 3, the 150 free gives 137.5 and 162.5. If the second has a
  // maximum of 100 it freezes there, and the next round has 100 free for the first alone, which
  // ends at 200.
  for (;;) {
    float free = innerMain - gaps, factors = 0, scaled = 0;
    bool any = false;
    for (size_t i = first; i < first + count; ++i) {
      const Item& it = items[i];
      free -= (it.frozen ? it.target : it.base) + it.mainMargin[0] + it.mainMargin[1];
      if (it.frozen) continue;
      any = true;
      const Style& s = it.node->GetStyle();
      factors += Factor(growing ? FlexGrowOf(s) : FlexShrinkOf(s));
      // Shrinking is weighted by base size, so big items give up more. Bases of 200 and 100 in 200
      // of room, both with shrink 1, lose 66.7 and 33.3.
      scaled += Factor(FlexShrinkOf(s)) * it.base;
    }
    if (!any) break;
    // Factors that add up to less than 1 hand out just that fraction of the space: a single item
    // with grow 0.5 and 200 free grows by 100.
    if (factors < 1 && std::fabs(initialFree * factors) < std::fabs(free)) free = initialFree * factors;
    // An unfrozen item's share of the free space, before its limits.
    const auto unclamped = [&](const Item& it) {
      const Style& s = it.node->GetStyle();
      float t = it.base;
      if (growing && factors > 0) t += free * Factor(FlexGrowOf(s)) / factors;
      if (!growing && scaled > 0) t += free * (Factor(FlexShrinkOf(s)) * it.base) / scaled;
      return t;
    };
    float violation = 0;
    for (size_t i = first; i < first + count; ++i) {
      Item& it = items[i];
      if (it.frozen) continue;
      const float t = unclamped(it);
      const float c = Clamp(t, it.minMain, it.maxMain, it.padMain);
      // Sums what the limits added or took away over the line; the sign decides below which items
      // freeze.
      violation += c - t;
      it.target = c;
    }
    bool froze = false;
    for (size_t i = first; i < first + count; ++i) {
      Item& it = items[i];
      if (it.frozen) continue;
      // Gives the same share as in the loop above, because freezing an item here does not change
      // free, factors or scaled until the next round.
      const float t = unclamped(it);
      // A positive sum means that minimums added more than maximums took away, so the raised items
      // are frozen and the others are computed again with less space. A negative sum freezes the
      // lowered ones. At 0 the line fits and the remaining items are frozen together.
      if (violation == 0 || (violation > 0 && it.target > t) || (violation < 0 && it.target < t)) {
        it.frozen = true;
        froze = true;
      }
    }
    // Each round freezes at least one item; values that compare with nothing
    // (a NaN from overflowing sums) end the loop instead.
    if (!froze) {
      for (size_t i = first; i < first + count; ++i) items[i].frozen = true;
    }
  }
}

}  // namespace

Size LayoutPass::Layout(Node* n, float aw, float ah, MeasureMode wm, MeasureMode hm, float ow, float oh, bool perform,
                        Direction parentDir) {
  const Direction own = n->style_.direction;
  const Direction dir = own == Direction::LTR || own == Direction::RTL ? own : parentDir;
  // Start and end edges resolve to other physical edges after a change of direction, so sizes
  // remembered under the old one are dropped.
  if (n->resolvedDirection_ != dir) {
    n->measureCache_.clear();
    n->hasLayoutEntry_ = false;
    n->resolvedDirection_ = dir;
  }
  // A performed layout can answer both kinds of call, since the boxes below it are already in
  // place for these inputs.
  if (n->hasLayoutEntry_ && Matches(n->layoutEntry_, aw, ah, wm, hm, ow, oh)) return n->layoutEntry_.result;
  if (!perform) {
    // Measured sizes serve measuring calls only. Using one for a performing call would return the
    // right size but leave the children unplaced.
    for (const CacheEntry& e : n->measureCache_)
      if (Matches(e, aw, ah, wm, hm, ow, oh)) return e.result;
  }
  const Size r = Compute(n, aw, ah, wm, hm, ow, oh, perform);
  const CacheEntry entry{aw, ah, ow, oh, wm, hm, r};
  if (perform) {
    // Stored after Compute, which reads the node's own style and children, so the entry describes
    // a finished subtree.
    n->layoutEntry_ = entry;
    n->hasLayoutEntry_ = true;
    n->dirty_ = false;
  } else {
    // The front entry is the oldest, as new ones are added at the back.
    if (n->measureCache_.size() >= kMeasureCacheSize) n->measureCache_.erase(n->measureCache_.begin());
    n->measureCache_.push_back(entry);
  }
  return r;
}

// Settles the node's own constraints, finds the base sizes of its children, breaks them into
// lines, flexes the lines, finds cross sizes and then places the children. The order matters:
// cross sizes need the final main sizes, because the height of wrapped text depends on its width,
// and stretching needs the final cross size of the lines.
Size LayoutPass::Compute(Node* n, float aw, float ah, MeasureMode wm, MeasureMode hm, float ow, float oh,
                         bool perform) {
  const Style& s = n->style_;
  float pad[4];
  // Padding percentages resolve against the owner's width, for the top and bottom edges too.
  Inner(s, n->resolvedDirection_, ow, pad);
  const float padW = pad[EdgeLeft] + pad[EdgeRight], padH = pad[EdgeTop] + pad[EdgeBottom];
  // A measuring call leaves the node's own output fields as they are.
  if (perform) {
    for (int e = 0; e < 4; ++e) n->padding_[e] = pad[e];
    n->overflow_ = false;
  }
  const float minW = Resolve(s.minDimension[0], ow), maxW = Resolve(s.maxDimension[0], ow);
  const float minH = Resolve(s.minDimension[1], oh), maxH = Resolve(s.maxDimension[1], oh);

  // The node's own definite size, if it has one, replaces a looser constraint.
  auto own = [](float& avail, MeasureMode& mode, const Value& dim, float owner, float mn, float mx, float padSum) {
    // An exact size handed down by the parent stands. Otherwise the style's size takes over: at
    // most 300 with a width of 50% of an owner of 400 becomes exactly 200.
    if (mode != MeasureMode::Exactly) {
      const float d = Resolve(dim, owner);
      if (IsDefined(d)) {
        avail = d;
        mode = MeasureMode::Exactly;
      }
    }
    if (mode == MeasureMode::Exactly) {
      // A maximum also tightens a loose constraint in the branch below: at most 300 with a maximum
      // of 250 becomes at most 250, and an undefined length becomes at most 250 as well.
      avail = Clamp(avail, mn, mx, padSum);
    } else if (IsDefined(mx) && (mode == MeasureMode::Undefined || mx < avail)) {
      avail = mx;
      mode = MeasureMode::AtMost;
    }
  };
  own(aw, wm, s.dimension[0], ow, minW, maxW, padW);
  own(ah, hm, s.dimension[1], oh, minH, maxH, padH);
  // With one size fixed, the aspect ratio fixes the other.
  if (const float ratio = AspectRatioOf(s); IsDefined(ratio) && (wm == MeasureMode::Exactly) != (hm == MeasureMode::Exactly)) {
    // The ratio is width over height, so an exact width of 200 with ratio 2 gives a height of 100.
    // When both sizes are fixed, or neither is, the ratio is not used here.
    if (wm == MeasureMode::Exactly) {
      ah = Clamp(aw / ratio, minH, maxH, padH);
      hm = MeasureMode::Exactly;
    } else {
      aw = Clamp(ah * ratio, minW, maxW, padW);
      wm = MeasureMode::Exactly;
    }
  }

  auto settle = [](float avail, MeasureMode mode, float content) {
    // Exact ignores the content, and at-most caps it: content of 130 in at most 100 gives 100,
    // while content of 60 stays 60.
    if (mode == MeasureMode::Exactly) return avail;
    if (mode == MeasureMode::AtMost) return std::min(avail, content);
    return content;
  };

  if (n->children_.empty()) {
    // A leaf without a measure function has no content, so it is as large as its padding and
    // border unless a constraint or a minimum says otherwise.
    Size content{padW, padH};
    if (n->measure_) {
      // The measure function sees the room for content only, and the padding is added back to its
      // answer. A box of exactly 100 with 10 of padding on both sides asks it about 80. An
      // undefined answer counts as 0.
      const float iw = wm == MeasureMode::Undefined ? kUndefined : std::max(0.0f, aw - padW);
      const float ih = hm == MeasureMode::Undefined ? kUndefined : std::max(0.0f, ah - padH);
      const Size m = n->measure_(n, iw, wm, ih, hm);
      content = {OrZero(m.width) + padW, OrZero(m.height) + padH};
    }
    return {Clamp(settle(aw, wm, content.width), minW, maxW, padW),
            Clamp(settle(ah, hm, content.height), minH, maxH, padH)};
  }

  const Axes ax = MakeAxes(s, n->resolvedDirection_);
  const float padMain = ax.row ? padW : padH, padCross = ax.row ? padH : padW;
  float availMain = ax.row ? aw : ah, availCross = ax.row ? ah : aw;
  const MeasureMode modeMain = ax.row ? wm : hm, modeCross = ax.row ? hm : wm;
  const float minMain = ax.row ? minW : minH, maxMain = ax.row ? maxW : maxH;
  const float minCross = ax.row ? minH : minW, maxCross = ax.row ? maxH : maxW;
  float innerMain = modeMain == MeasureMode::Undefined ? kUndefined : std::max(0.0f, availMain - padMain);
  float innerCross = modeCross == MeasureMode::Undefined ? kUndefined : std::max(0.0f, availCross - padCross);
  // Percentages of children resolve against this box only while its size is fixed.
  const float baseW = wm == MeasureMode::Exactly ? std::max(0.0f, aw - padW) : kUndefined;
  const float baseH = hm == MeasureMode::Exactly ? std::max(0.0f, ah - padH) : kUndefined;
  const float baseMain = ax.row ? baseW : baseH, baseCross = ax.row ? baseH : baseW;
  // The column gutter separates items that sit side by side, so it is the main gap of a row and
  // the cross gap of a column.
  const float gapMain = GapValue(s.gap, ax.row ? Gutter::Column : Gutter::Row);
  const float gapCross = GapValue(s.gap, ax.row ? Gutter::Row : Gutter::Column);
  const Direction dir = n->resolvedDirection_;

  // Turns main and cross values back into width and height, the order in which Layout takes them.
  auto sizeArgs = [&](float mainV, MeasureMode mainM, float crossV, MeasureMode crossM, float& w, MeasureMode& wmo,
                      float& h, MeasureMode& hmo) {
    w = ax.row ? mainV : crossV;
    wmo = ax.row ? mainM : crossM;
    h = ax.row ? crossV : mainV;
    hmo = ax.row ? crossM : mainM;
  };

  // Flex base sizes and hypothetical main sizes.
  std::vector<Item> items;
  items.reserve(n->children_.size());
  for (Node* c : n->children_) {
    const Style& cs = c->style_;
    // Absolute and hidden children take no room in the flow. They are dealt with at the end, once
    // this box has its final size.
    if (cs.positionType == PositionType::Absolute || cs.display == Display::None) continue;
    const Direction cdir = OwnDirection(cs, dir);
    Item it{c};
    it.align = SelfAlign(s, cs);
    for (int k = 0; k < 2; ++k) {
      const Value mm = EdgeValue(cs.margin, ax.mainEdge[k], cdir);
      const Value cm = EdgeValue(cs.margin, ax.crossEdge[k], cdir);
      // Auto margins are noted here and count as 0 until the leftover space is shared out.
      it.mainAuto[k] = mm.unit == Unit::Auto;
      it.crossAuto[k] = cm.unit == Unit::Auto;
      // Margin percentages resolve against the width on both axes, as they do for padding.
      it.mainMargin[k] = OrZero(Resolve(mm, baseW));
      it.crossMargin[k] = OrZero(Resolve(cm, baseW));
    }
    float cp[4];
    Inner(cs, cdir, baseW, cp);
    it.padMain = ax.row ? cp[EdgeLeft] + cp[EdgeRight] : cp[EdgeTop] + cp[EdgeBottom];
    it.minMain = Resolve(cs.minDimension[ax.mainIdx], baseMain);
    it.maxMain = Resolve(cs.maxDimension[ax.mainIdx], baseMain);
    // The base size comes from the flex basis, else from the size along the main axis, else from
    // measuring the content.
    float base = Resolve(FlexBasisOf(cs), baseMain);
    if (!IsDefined(base)) base = Resolve(cs.dimension[ax.mainIdx], baseMain);
    if (!IsDefined(base)) {
      float crossV = Resolve(cs.dimension[ax.crossIdx], baseCross);
      MeasureMode crossM = MeasureMode::Exactly;
      // This is undefined while the cross size is unknown; the branches that use it run only when
      // innerCross has a value.
      const float crossRoom = innerCross - it.crossMargin[0] - it.crossMargin[1];
      if (!IsDefined(crossV)) {
        const bool stretch = it.align == Align::Stretch && !it.crossAuto[0] && !it.crossAuto[1];
        // In a single-line container of fixed cross size a stretched item's cross size is known
        // before its main size, so content is measured at the width or height it will really get.
        if (stretch && modeCross == MeasureMode::Exactly && s.flexWrap == Wrap::NoWrap) {
          crossV = std::max(0.0f, crossRoom);
        } else if (IsDefined(innerCross)) {
          crossV = std::max(0.0f, crossRoom);
          crossM = MeasureMode::AtMost;
        } else {
          crossM = MeasureMode::Undefined;
        }
      }
      float w, h;
      MeasureMode wmo, hmo;
      // The main size is left undefined so that the child reports how long its content wants to
      // be.
      sizeArgs(kUndefined, MeasureMode::Undefined, crossV, crossM, w, wmo, h, hmo);
      const Size r = Layout(c, w, h, wmo, hmo, baseW, baseH, false, dir);
      base = ax.row ? r.width : r.height;
    }
    // A base below the padding is raised to it. The limits go into hyp alone, because flexing
    // starts from the unlimited base.
    it.base = std::max(base, it.padMain);
    it.hyp = Clamp(it.base, it.minMain, it.maxMain, it.padMain);
    items.push_back(it);
  }

  // Lines.
  std::vector<Line> lines;
  // With the main size undefined there is nothing to wrap against, so the IsDefined test below
  // keeps the items on one line.
  const float lineLimit = s.flexWrap == Wrap::NoWrap ? kUndefined : innerMain;
  {
    Line line;
    float used = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      const float outer = items[i].hyp + items[i].mainMargin[0] + items[i].mainMargin[1];
      // With a limit of 100, a gap of 10 and three items of 40, two use 90 and the third would
      // need 140, so it starts a new line. The count test lets an item wider than the limit have a
      // line to itself instead of leaving an empty one.
      if (line.count > 0 && IsDefined(lineLimit) && used + gapMain + outer > lineLimit) {
        lines.push_back(line);
        line = Line{i, 0};
        used = 0;
      }
      used += (line.count > 0 ? gapMain : 0) + outer;
      ++line.count;
    }
    // There is at least one line even without in-flow items, and later code relies on that when it
    // uses lines[0].
    if (line.count > 0 || lines.empty()) lines.push_back(line);
  }

  // Main size of the container when it is not fixed: its longest line.
  float mainSize = availMain;
  if (modeMain != MeasureMode::Exactly) {
    float longest = 0;
    for (const Line& l : lines) {
      float used = l.count > 1 ? gapMain * float(l.count - 1) : 0;
      for (size_t i = l.first; i < l.first + l.count; ++i)
        used += items[i].hyp + items[i].mainMargin[0] + items[i].mainMargin[1];
      longest = std::max(longest, used);
    }
    // A container that is not fixed shrinks to its longest line plus padding, but not past the
    // room it has or its own limits.
    mainSize = Clamp(settle(availMain, modeMain, longest + padMain), minMain, maxMain, padMain);
  }
  // Computed again because the value used for breaking lines came from the available room, while
  // flexing has to fill the size just settled.
  innerMain = std::max(0.0f, mainSize - padMain);

  for (const Line& l : lines) {
    const float gaps = l.count > 1 ? gapMain * float(l.count - 1) : 0;
    ResolveFlexible(items, l.first, l.count, innerMain, gaps);
  }

  // Hypothetical cross sizes with the final main sizes; an aspect ratio gives
  // the cross size before stretching would.
  const bool fixedCross = modeCross == MeasureMode::Exactly;
  for (Item& it : items) {
    const Style& cs = it.node->style_;
    float crossV = Resolve(cs.dimension[ax.crossIdx], baseCross);
    MeasureMode crossM = MeasureMode::Exactly;
    if (const float ratio = AspectRatioOf(cs); !IsDefined(crossV) && IsDefined(ratio)) {
      // A target of 200 with ratio 2 gives a height of 100 in a row, and a width of 400 in a
      // column.
      crossV = ax.row ? it.target / ratio : it.target * ratio;
    } else if (!IsDefined(crossV)) {
      const bool stretch = it.align == Align::Stretch && !it.crossAuto[0] && !it.crossAuto[1];
      const float crossRoom = std::max(0.0f, innerCross - it.crossMargin[0] - it.crossMargin[1]);
      // A container that wraps does not stretch an item to its whole cross size, because the
      // item's line may get only part of it; the room serves as an upper limit there.
      if (stretch && fixedCross && s.flexWrap == Wrap::NoWrap) {
        crossV = crossRoom;
      } else if (IsDefined(innerCross)) {
        crossV = crossRoom;
        crossM = MeasureMode::AtMost;
      } else {
        crossM = MeasureMode::Undefined;
      }
    }
    float w, h;
    MeasureMode wmo, hmo;
    sizeArgs(it.target, MeasureMode::Exactly, crossV, crossM, w, wmo, h, hmo);
    // Measured again because flexing may have changed the main size, and with it the cross size
    // that the content needs.
    const Size r = Layout(it.node, w, h, wmo, hmo, baseW, baseH, false, dir);
    it.cross = ax.row ? r.height : r.width;
  }

  // Baseline alignment lines items up in a row only (in a column it is flex-start).
  if (ax.row) {
    for (Item& it : items) {
      // Baseline lays the child out in full, since the answer depends on where its own children
      // end up. Baseline items are not stretched later, so the final layout asks for the same size
      // and can reuse that result.
      if (it.align == Align::Baseline && !it.crossAuto[0] && !it.crossAuto[1])
        it.baseline = Baseline(it.node, it.target, it.cross, baseW, baseH, dir);
    }
  }

  for (Line& l : lines) {
    l.cross = 0;
    float descent = 0;
    for (size_t i = l.first; i < l.first + l.count; ++i) {
      const Item& it = items[i];
      l.cross = std::max(l.cross, it.OuterCross());
      if (!IsDefined(it.baseline)) continue;
      // The distance from the top of the margin box to the baseline.
      const float ascent = it.baseline + it.crossMargin[0];
      l.ascent = std::max(l.ascent, ascent);
      descent = std::max(descent, it.OuterCross() - ascent);
    }
    // Lining up baselines can need more room than the tallest item. An item of height 40 with its
    // baseline at 30 and one of height 50 with its baseline at 10 need 30 above and 40 below, so
    // 70.
    l.cross = std::max(l.cross, l.ascent + descent);
  }
  const float crossGaps = lines.size() > 1 ? gapCross * float(lines.size() - 1) : 0;
  float crossSize = availCross;
  if (modeCross != MeasureMode::Exactly) {
    float sum = crossGaps;
    for (const Line& l : lines) sum += l.cross;
    // Without a fixed cross size the box wraps its lines, the gaps between them and its padding,
    // within its limits.
    crossSize = Clamp(settle(availCross, modeCross, sum + padCross), minCross, maxCross, padCross);
  }
  innerCross = std::max(0.0f, crossSize - padCross);
  // A single-line container's line fills the whole cross size, so items align against the box and
  // not against the tallest item.
  if (s.flexWrap == Wrap::NoWrap) lines[0].cross = innerCross;

  // align-content: where the lines sit in the cross axis.
  {
    float sum = crossGaps;
    for (const Line& l : lines) sum += l.cross;
    const float free = innerCross - sum;
    float lead = 0, between = 0;
    const size_t k = lines.size();
    if (s.flexWrap != Wrap::NoWrap) {
      // When the lines overflow, free is negative. Center and the two space modes with outer gaps
      // then overflow equally on both sides, while space-between and stretch leave the lines at
      // the flow start.
      switch (s.alignContent) {
        case Align::Center: lead = free / 2; break;
        case Align::FlexEnd: lead = free; break;
        case Align::SpaceBetween: if (k > 1 && free > 0) between = free / float(k - 1); break;
        case Align::SpaceAround:
          if (free > 0) { between = free / float(k); lead = between / 2; } else { lead = free / 2; }
          break;
        case Align::SpaceEvenly:
          if (free > 0) { between = free / float(k + 1); lead = between; } else { lead = free / 2; }
          break;
        case Align::Stretch:
          // With 60 free and three lines, each one grows by 20.
          if (free > 0) for (Line& l : lines) l.cross += free / float(k);
          break;
        default: break;
      }
    }
    float pos = lead;
    for (Line& l : lines) {
      l.crossPos = pos;
      pos += l.cross + gapCross + between;
    }
  }

  // Stretch, then the final cross sizes.
  for (Line& l : lines) {
    // Runs after align-content because that may have made the lines thicker. Items with a cross
    // size, an aspect ratio or an auto cross margin keep the size measured above.
    for (size_t i = l.first; i < l.first + l.count; ++i) {
      Item& it = items[i];
      const Style& cs = it.node->style_;
      const bool stretch = it.align == Align::Stretch && !it.crossAuto[0] && !it.crossAuto[1] &&
                           !IsDefined(Resolve(cs.dimension[ax.crossIdx], baseCross)) &&
                           !IsDefined(AspectRatioOf(cs));
      if (!stretch) continue;
      float cp[4];
      Inner(cs, OwnDirection(cs, dir), baseW, cp);
      const float padC = ax.row ? cp[EdgeTop] + cp[EdgeBottom] : cp[EdgeLeft] + cp[EdgeRight];
      const float baseC = ax.row ? baseH : baseW;
      // A line of 100 with margins of 10 and 5 stretches the item to 85, and its own limits and
      // padding apply after that.
      it.cross = Clamp(l.cross - it.crossMargin[0] - it.crossMargin[1], Resolve(cs.minDimension[ax.crossIdx], baseC),
                       Resolve(cs.maxDimension[ax.crossIdx], baseC), padC);
    }
  }

  const Size result = ax.row ? Size{mainSize, crossSize} : Size{crossSize, mainSize};
  // Placing children does not change the size, so a measuring call is done here.
  if (!perform) return result;
  {
    float crossUsed = crossGaps;
    for (const Line& l : lines) {
      crossUsed += l.cross;
      float used = l.count > 1 ? gapMain * float(l.count - 1) : 0;
      for (size_t i = l.first; i < l.first + l.count; ++i) used += items[i].OuterMain();
      // Set when minimums or missing shrink factors leave a line longer than the room inside the
      // padding.
      if (used > innerMain) n->overflow_ = true;
    }
    if (crossUsed > innerCross) n->overflow_ = true;
  }

  // Main-axis positions: auto margins first, then justify-content.
  for (const Line& l : lines) {
    float used = l.count > 1 ? gapMain * float(l.count - 1) : 0;
    int autos = 0;
    for (size_t i = l.first; i < l.first + l.count; ++i) {
      used += items[i].OuterMain();
      autos += int(items[i].mainAuto[0]) + int(items[i].mainAuto[1]);
    }
    const float free = innerMain - used;
    float lead = 0, between = 0;
    // Auto margins take the free space before justify-content gets to see it. With auto margins
    // but no free space neither branch runs, and the items pack from the flow start.
    if (autos > 0 && free > 0) {
      // With 90 free and two auto margins each becomes 45. The value is written into mainMargin,
      // so it also shows up in the margins reported for the child.
      for (size_t i = l.first; i < l.first + l.count; ++i)
        for (int k = 0; k < 2; ++k)
          if (items[i].mainAuto[k]) items[i].mainMargin[k] = free / float(autos);
    } else if (autos == 0) {
      const float k = float(l.count);
      // With 60 free and two items, space-between puts 60 between them, space-around puts 30
      // between and 15 at the ends, and space-evenly puts 20 in all three places. When free is
      // negative, the last two center the overflow.
      switch (s.justifyContent) {
        case Justify::Center: lead = free / 2; break;
        case Justify::FlexEnd: lead = free; break;
        case Justify::SpaceBetween: if (l.count > 1 && free > 0) between = free / (k - 1); break;
        case Justify::SpaceAround:
          if (free > 0) { between = free / k; lead = between / 2; } else { lead = free / 2; }
          break;
        case Justify::SpaceEvenly:
          if (free > 0) { between = free / (k + 1); lead = between; } else { lead = free / 2; }
          break;
        default: break;
      }
    }
    float pos = lead;
    for (size_t i = l.first; i < l.first + l.count; ++i) {
      Item& it = items[i];
      pos += it.mainMargin[0];
      it.mainPos = pos;
      pos += it.target + it.mainMargin[1] + gapMain + between;
    }
    // Cross-axis position inside the line.
    for (size_t i = l.first; i < l.first + l.count; ++i) {
      Item& it = items[i];
      const float freeC = l.cross - it.OuterCross();
      float off = 0;
      if (it.crossAuto[0] || it.crossAuto[1]) {
        // Two auto margins center the item, and a single one at the flow start pushes it to the
        // far end. An item too large for its line stays at the start.
        if (freeC > 0) off = it.crossAuto[0] && it.crossAuto[1] ? freeC / 2 : (it.crossAuto[0] ? freeC : 0);
      } else if (it.align == Align::Center) {
        off = freeC / 2;
      } else if (it.align == Align::FlexEnd) {
        off = freeC;
      }
      // A baseline item is moved down until its baseline meets the line's deepest one: baselines
      // of 30 and 20 without margins give offsets of 0 and 10.
      it.crossPos = IsDefined(it.baseline) ? l.crossPos + l.ascent - it.baseline : l.crossPos + off + it.crossMargin[0];
    }
  }

  // Offsets count from the left or top edge; a reversed axis counts from the other end.
  const float mainPadStart = pad[ax.row ? EdgeLeft : EdgeTop];
  const float crossPadStart = pad[ax.row ? EdgeTop : EdgeLeft];
  // Both causes of a flip count here, and together they cancel out.
  const bool crossFlipped = ax.crossReversed != (!ax.row && dir == Direction::RTL);
  for (Item& it : items) {
    float w, h;
    MeasureMode wmo, hmo;
    sizeArgs(it.target, MeasureMode::Exactly, it.cross, MeasureMode::Exactly, w, wmo, h, hmo);
    // The performing call at final size places the child's own children. The child's box is
    // written here because its offset depends on its siblings.
    const Size r = Layout(it.node, w, h, wmo, hmo, baseW, baseH, true, dir);
    // Mirrors the position on a reversed axis: with 300 inside, padding 10 and an item of 50 at
    // position 0, the offset is 10 + 300 - 0 - 50 = 260.
    const float mainOff = mainPadStart + (ax.mainReversed ? innerMain - it.mainPos - it.target : it.mainPos);
    const float crossOff = crossPadStart + (crossFlipped ? innerCross - it.crossPos - it.cross : it.crossPos);
    Node* c = it.node;
    // Margins were kept by flow side; the edge tables put them back on the physical edges.
    for (int k = 0; k < 2; ++k) {
      c->margin_[ax.mainEdge[k]] = it.mainMargin[k];
      c->margin_[ax.crossEdge[k]] = it.crossMargin[k];
    }
    c->width_ = r.width;
    c->height_ = r.height;
    c->left_ = ax.row ? mainOff : crossOff;
    c->top_ = ax.row ? crossOff : mainOff;
    const Style& cs = c->style_;
    // A relative inset moves the finished box and leaves its siblings where they are.
    if (cs.positionType == PositionType::Relative) {
      const Direction cdir = OwnDirection(cs, dir);
      const float l = Resolve(EdgeValue(cs.position, EdgeLeft, cdir), baseW);
      const float r = Resolve(EdgeValue(cs.position, EdgeRight, cdir), baseW);
      const float t = Resolve(EdgeValue(cs.position, EdgeTop, cdir), baseH);
      const float b = Resolve(EdgeValue(cs.position, EdgeBottom, cdir), baseH);
      // Left wins over right. With right alone, 15 moves the box 15 to the left.
      c->left_ += IsDefined(l) ? l : -OrZero(r);
      c->top_ += IsDefined(t) ? t : -OrZero(b);
    }
  }

  // Comes last because absolute children resolve their insets and percentages against the finished
  // size of this box.
  for (Node* c : n->children_) {
    if (c->style_.display == Display::None)
      Hide(c);
    else if (c->style_.positionType == PositionType::Absolute)
      PlaceAbsolute(n, c, result.width, result.height, pad, true);
  }
  return result;
}

// An absolute child: sized by its own size or by opposite insets, else to fit;
// placed by its insets against the padding box, else where justify-content and
// its alignment would put a sole item.
void LayoutPass::PlaceAbsolute(Node* n, Node* c, float width, float height, const float pad[4], bool perform) {
  const Style& s = n->style_;
  const Style& cs = c->style_;
  float ins[4], mar[4];
  const Direction cdir = OwnDirection(cs, n->resolvedDirection_);
  for (int e = 0; e < 4; ++e) {
    // Insets resolve against the length of their own axis, but margins against the width on all
    // four edges.
    ins[e] = Resolve(EdgeValue(cs.position, Edge(e), cdir), (e == EdgeLeft || e == EdgeRight) ? width : height);
    mar[e] = OrZero(Resolve(EdgeValue(cs.margin, Edge(e), cdir), width));
    // Insets count from the padding edge, inside the border.
    if (IsDefined(ins[e])) ins[e] += BorderValue(s.border, Edge(e), n->resolvedDirection_);
  }
  auto sizeOf = [&](int idx, Edge a, Edge b, float cb, float& v, MeasureMode& m) {
    v = Resolve(cs.dimension[idx], cb);
    m = MeasureMode::Exactly;
    // The length left between the insets once margins are taken off; a missing inset counts as 0.
    const float room = cb - OrZero(ins[a]) - OrZero(ins[b]) - mar[a] - mar[b];
    if (IsDefined(v)) return;
    // Two opposite insets fix the size: left 10 and right 30 in a box of 200 without border or
    // margins give exactly 160. With one or none, the room is an upper limit and the content
    // decides.
    if (IsDefined(ins[a]) && IsDefined(ins[b])) {
      v = std::max(0.0f, room);
    } else {
      v = std::max(0.0f, room);
      m = MeasureMode::AtMost;
    }
  };
  float w, h;
  MeasureMode wm, hm;
  sizeOf(0, EdgeLeft, EdgeRight, width, w, wm);
  sizeOf(1, EdgeTop, EdgeBottom, height, h, hm);
  const Direction dir = n->resolvedDirection_;
  // The first call settles an at-most size to what the child really takes. The second lays the
  // child out at exactly that size, so that its own children are placed against it.
  const Size fit = Layout(c, w, h, wm, hm, width, height, false, dir);
  const Size r = Layout(c, fit.width, fit.height, MeasureMode::Exactly, MeasureMode::Exactly, width, height, perform, dir);
  c->width_ = r.width;
  c->height_ = r.height;
  for (int e = 0; e < 4; ++e) c->margin_[e] = mar[e];

  const Axes ax = MakeAxes(s, dir);
  const float innerW = std::max(0.0f, width - pad[EdgeLeft] - pad[EdgeRight]);
  const float innerH = std::max(0.0f, height - pad[EdgeTop] - pad[EdgeBottom]);
  // Static position along one physical axis: where a sole item would sit.
  auto place = [&](bool horizontal, Edge a, Edge b, float cb, float size, float inner) {
    // With both insets given, the left or top one decides the position.
    if (IsDefined(ins[a])) return ins[a] + mar[a];
    if (IsDefined(ins[b])) return cb - ins[b] - mar[b] - size;
    const bool isMain = horizontal == ax.row;
    const float free = inner - size - mar[a] - mar[b];
    float frac = 0;
    if (isMain) {
      // For a sole item the two space modes with outer gaps come out as centered, and
      // space-between as the flow start.
      switch (s.justifyContent) {
        case Justify::Center: case Justify::SpaceAround: case Justify::SpaceEvenly: frac = 0.5f; break;
        case Justify::FlexEnd: frac = 1; break;
        default: break;
      }
    } else {
      const Align al = SelfAlign(s, cs);
      frac = al == Align::Center ? 0.5f : al == Align::FlexEnd ? 1.0f : 0.0f;
    }
    const bool flipped = isMain ? ax.mainReversed : (ax.crossReversed != (!ax.row && dir == Direction::RTL));
    // On a flipped axis start and end change places, while a centered child stays at one half.
    if (flipped) frac = 1 - frac;
    // With 100 of free space a centered child moves 50 in from the padding and its margin.
    return pad[a] + mar[a] + free * frac;
  };
  c->left_ = place(true, EdgeLeft, EdgeRight, width, r.width, innerW);
  c->top_ = place(false, EdgeTop, EdgeBottom, height, r.height, innerH);
}

float LayoutPass::Baseline(Node* n, float width, float height, float ow, float oh, Direction dir) {
  // A node without children sits on its bottom edge, and no layout is needed to know that.
  if (n->children_.empty()) return height;
  // Performed even while the parent is only being measured, because LaidOutBaseline reads the
  // stored offsets of the children.
  Layout(n, width, height, MeasureMode::Exactly, MeasureMode::Exactly, ow, oh, true, dir);
  return LaidOutBaseline(n);
}

float LayoutPass::LaidOutBaseline(const Node* n) {
  const Node* ref = nullptr;
  for (const Node* c : n->children_) {
    const Style& cs = c->style_;
    if (cs.positionType == PositionType::Absolute || cs.display == Display::None) continue;
    // The first baseline-aligned child wins even if other in-flow children come before it; the
    // first of those is the fallback.
    if (SelfAlign(n->style_, cs) == Align::Baseline) {
      ref = c;
      break;
    }
    if (ref == nullptr) ref = c;
  }
  // Without an in-flow child the bottom edge serves as baseline. Otherwise the child's baseline is
  // moved by its top: 12 inside a child at top 5 gives 17.
  return ref == nullptr ? n->height_ : LaidOutBaseline(ref) + ref->top_;
}

namespace {

// Rounds to multiples of 1 / scale: at scale 2, 10.3 becomes 20.6, then 21, then 10.5. Scale 0
// returns the value as it is and so avoids the division.
float RoundToGrid(float v, float scale) {
  if (scale == 0) return v;
  const double x = double(v) * scale;
  const double nearest = std::nearbyint(x);
  // Values within a thousandth of a grid step snap to it. Halves round up, also below zero: 2.5
  // becomes 3 and -2.5 becomes -2.
  const double snapped = std::fabs(x - nearest) < 1e-3 ? nearest : std::floor(x + 0.5);
  return float(snapped / scale);
}

}  // namespace

// Rounds absolute edges so that boxes which touch before rounding still touch.
void LayoutPass::Round(Node* n, float parentAbsLeft, float parentAbsTop, float roundedParentLeft,
                       float roundedParentTop, float parentWidth, float parentHeight, float scale) {
  // The unrounded absolute position is carried down the tree, so rounding errors do not add up
  // with depth.
  const float absLeft = parentAbsLeft + n->left_, absTop = parentAbsTop + n->top_;
  const float l = RoundToGrid(absLeft, scale), t = RoundToGrid(absTop, scale);
  // Edges are rounded, not widths. Two touching boxes 33.3 wide have edges at 0, 33.3 and 66.6,
  // which round to 0, 33 and 67, so the widths become 33 and 34 without a gap between them.
  const float r = RoundToGrid(absLeft + n->width_, scale), b = RoundToGrid(absTop + n->height_, scale);
  flex::Layout& out = n->layout_;
  // The parent's rounded edge is taken off, so adding up the offsets of the ancestors gives the
  // rounded absolute position again.
  out.left = l - roundedParentLeft;
  out.top = t - roundedParentTop;
  // Far-off boxes (huge margins) lose their edges to overflow; their sizes stand.
  out.width = std::isfinite(r - l) ? r - l : RoundToGrid(n->width_, scale);
  out.height = std::isfinite(b - t) ? b - t : RoundToGrid(n->height_, scale);
  out.direction = n->resolvedDirection_;
  for (int e = 0; e < 4; ++e) {
    out.margin[e] = n->margin_[e];
    out.padding[e] = n->padding_[e];
  }
  out.hadOverflow = n->overflow_;
  // The distance from the box's right edge to that of the parent, both after rounding.
  out.right = parentWidth - out.left - out.width;
  out.bottom = parentHeight - out.top - out.height;
  // Covers hidden and absolute children too, so the published layout of a hidden node is emptied
  // as well.
  for (Node* c : n->children_) Round(c, absLeft, absTop, l, t, out.width, out.height, scale);
}

void CalculateLayout(Node* root, float width, float height, Direction direction, float pointScale) {
  if (!root) return;
  // The negated test also catches NaN. A scale that cannot be used falls back to whole units,
  // while 0 is kept and turns rounding off.
  if (!(pointScale >= 0) || std::isinf(pointScale)) pointScale = 1.0f;
  // The root has no parent to inherit from, so an unspecified direction becomes left to right. The
  // root's own style can still override it in Layout.
  if (direction == Direction::Inherit) direction = Direction::LTR;
  const Style& s = root->GetStyle();
  float mar[4];
  for (int e = 0; e < 4; ++e) mar[e] = OrZero(Resolve(EdgeValue(s.margin, Edge(e), direction), width));
  auto axis = [](float given, const Value& dim, float marginSum, float& v, MeasureMode& m) {
    // A size in the root's style wins over the one passed in, which then serves as the base for
    // percentages. Without one the root fills the given size less its margins: 200 with margins of
    // 10 and 20 gives 170.
    v = Resolve(dim, given);
    m = MeasureMode::Exactly;
    if (IsDefined(v)) return;
    v = IsDefined(given) ? std::max(0.0f, given - marginSum) : kUndefined;
    m = IsDefined(given) ? MeasureMode::Exactly : MeasureMode::Undefined;
  };
  float w, h;
  MeasureMode wm, hm;
  axis(width, s.dimension[0], mar[EdgeLeft] + mar[EdgeRight], w, wm);
  axis(height, s.dimension[1], mar[EdgeTop] + mar[EdgeBottom], h, hm);
  // Only this step uses the caches. Rounding below runs over the whole tree each time, so a new
  // scale takes effect without a new layout.
  const Size r = LayoutPass::Layout(root, w, h, wm, hm, width, height, true, direction);
  LayoutPass::PlaceRoot(root, r, mar);
  // The room the root was laid out in: the size given, else the root with its margins.
  const float roomW = IsDefined(width) ? width : mar[EdgeLeft] + r.width + mar[EdgeRight];
  // Either way right and bottom come out as the root's margins when it fills the given size: with
  // 200 given, 200 - 10 - 170 leaves 20.
  const float roomH = IsDefined(height) ? height : mar[EdgeTop] + r.height + mar[EdgeBottom];
  // The room is rounded to the same grid as the boxes, so that the root's right and bottom are
  // differences between rounded numbers.
  LayoutPass::Round(root, 0, 0, 0, 0, RoundToGrid(roomW, pointScale), RoundToGrid(roomH, pointScale), pointScale);
}

}  // namespace flex
