// The on-screen touch controls: a joystick (control 0) and eight buttons A, B,
// C, D, E, F, G, W (controls 1 to 8). Their layout (centre, scale, opacity) is
// obj_config's; the touch state (which finger holds what, the joystick's
// direction, the button actions) is obj_controls'.
#pragma once

#include "game/kwl/kwl.h"

// obj_controls' methods buttonSetProp(id, scale, opacity) and buttonSetPos(id,
// x, y), made in its Create event and kept with the drawing code.
RValue* kwl_Script_anon_40_219_40_kwl_Object_obj_controls_Create_0(CInstance* self, CInstance* other, RValue* result,
                                                                   int argc, RValue** args);
RValue* kwl_Script_anon_40_1132_40_kwl_Object_obj_controls_Create_0(CInstance* self, CInstance* other,
                                                                    RValue* result, int argc, RValue** args);

namespace game::settings {

// One variable of a view, chosen at run time (a control's by its number).
struct Slot {
  const kwl::Place* place;
  const kwl::Var* var;
  template <kwl::Name N>
  Slot(const kwl::Field<N>& field) : place(&field.place()), var(&kwl::Field<N>::var()) {}  // NOLINT
  kwl::Value value() const {
    kwl::Value scratch;
    const RValue* v = place->Peek(*var, &scratch);
    return v == &scratch ? std::move(scratch) : kwl::Value::Of(*v);
  }
  kwl::Num num() const { return place->Number(*var); }
  void Set(const kwl::Value& v) const {
    kwl::Value copy = v;
    place->Set(*var, &copy);
  }
};

// Sprites of the in-match controls: the joystick (a frame per direction), the
// action buttons A, B, C and the extra buttons D, E, F, G, W (an idle and a
// touched frame each).
using game::sprite::spr_touch_joystick;
using game::sprite::spr_touch_actions;
using game::sprite::spr_touch_extras;

// The layout as obj_config keeps it.
struct TouchLayout : kwl::View {
  using View::View;
  Field<"dpadX"> dpadX{*this};
  Field<"dpadY"> dpadY{*this};
  Field<"jScale"> jScale{*this};
  Field<"jOpacity"> jOpacity{*this};
  Field<"bAX"> bAX{*this};
  Field<"bAY"> bAY{*this};
  Field<"bAScale"> bAScale{*this};
  Field<"bAOpacity"> bAOpacity{*this};
  Field<"bBX"> bBX{*this};
  Field<"bBY"> bBY{*this};
  Field<"bBScale"> bBScale{*this};
  Field<"bBOpacity"> bBOpacity{*this};
  Field<"bCX"> bCX{*this};
  Field<"bCY"> bCY{*this};
  Field<"bCScale"> bCScale{*this};
  Field<"bCOpacity"> bCOpacity{*this};
  Field<"bDX"> bDX{*this};
  Field<"bDY"> bDY{*this};
  Field<"bDScale"> bDScale{*this};
  Field<"bDOpacity"> bDOpacity{*this};
  Field<"bEX"> bEX{*this};
  Field<"bEY"> bEY{*this};
  Field<"bEScale"> bEScale{*this};
  Field<"bEOpacity"> bEOpacity{*this};
  Field<"bFX"> bFX{*this};
  Field<"bFY"> bFY{*this};
  Field<"bFScale"> bFScale{*this};
  Field<"bFOpacity"> bFOpacity{*this};
  Field<"bGX"> bGX{*this};
  Field<"bGY"> bGY{*this};
  Field<"bGScale"> bGScale{*this};
  Field<"bGOpacity"> bGOpacity{*this};
  Field<"bWX"> bWX{*this};
  Field<"bWY"> bWY{*this};
  Field<"bWScale"> bWScale{*this};
  Field<"bWOpacity"> bWOpacity{*this};

  // Control 0..8's four fields: x, y, scale, opacity.
  struct Control {
    Slot x, y, scale, opacity;
  };
  Control Of(int control) const {
    switch (control) {
      case 1: return {bAX, bAY, bAScale, bAOpacity};
      case 2: return {bBX, bBY, bBScale, bBOpacity};
      case 3: return {bCX, bCY, bCScale, bCOpacity};
      case 4: return {bDX, bDY, bDScale, bDOpacity};
      case 5: return {bEX, bEY, bEScale, bEOpacity};
      case 6: return {bFX, bFY, bFScale, bFOpacity};
      case 7: return {bGX, bGY, bGScale, bGOpacity};
      case 8: return {bWX, bWY, bWScale, bWOpacity};
      default: return {dpadX, dpadY, jScale, jOpacity};
    }
  }
};

// The touch state scr_controls_init_touch makes on obj_controls (its copies of
// the default layout included).
struct TouchState : TouchLayout {
  using TouchLayout::TouchLayout;
  Field<"isMobile"> isMobile{*this};
  Field<"kbdTimer"> kbdTimer{*this};
  Field<"jTouchId"> jTouchId{*this};
  Field<"jDir"> jDir{*this};
  Field<"jUse"> jUse{*this};
  Field<"bUse"> bUse{*this};
  Field<"ATouchId"> ATouchId{*this};
  Field<"BTouchId"> BTouchId{*this};
  Field<"CTouchId"> CTouchId{*this};
  Field<"DTouchId"> DTouchId{*this};
  Field<"ETouchId"> ETouchId{*this};
  Field<"FTouchId"> FTouchId{*this};
  Field<"GTouchId"> GTouchId{*this};
  Field<"WTouchId"> WTouchId{*this};
  Field<"APressed"> APressed{*this};
  Field<"BPressed"> BPressed{*this};
  Field<"CPressed"> CPressed{*this};
  Field<"DPressed"> DPressed{*this};
  Field<"EPressed"> EPressed{*this};
  Field<"FPressed"> FPressed{*this};
  Field<"GPressed"> GPressed{*this};
  Field<"WPressed"> WPressed{*this};
  Field<"gToggle"> gToggle{*this};

  // Button 1..8's touch id and action.
  Slot TouchId(int button) const {
    const Slot ids[] = {ATouchId, BTouchId, CTouchId, DTouchId, ETouchId, FTouchId, GTouchId, WTouchId};
    return ids[button - 1];
  }
  Slot Action(int button) const {
    const Slot actions[] = {APressed, BPressed, CPressed, DPressed, EPressed, FPressed, GPressed, WPressed};
    return actions[button - 1];
  }
};

}  // namespace game::settings
