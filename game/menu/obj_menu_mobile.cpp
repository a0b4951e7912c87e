// The touch-layout page's widgets: an editable copy of each on-screen control
// (obj_menu_mobilebutton for A, B, C; obj_menu_mobilebutton2 for D, E, F, G, W;
// obj_menu_mobiledpad for the joystick). Each takes its control's position,
// scale and opacity from obj_config every frame and draws itself in the GUI
// layer; a tap selects it (the opacity slider then shows its opacity), a second
// tap within 10 frames resizes it, and holding it for 20 frames drags it. The
// changes go to obj_config through obj_controls' layout methods, which save the
// settings at once. Everything is frozen while the page's layer is hidden.
#include "game/menu/menu.h"
#include "game/settings/settings.h"
#include "game/settings/touch.h"

using namespace kwl;
using namespace game::menu;
using game::settings::TouchLayout;

namespace {

using game::object::obj_menu_mobilebutton;
using game::object::obj_menu_mobilebutton2;
using game::object::obj_menu_mobiledpad;
using game::object::obj_menu_slider;
constexpr int kDragFrames = 20;
constexpr int kTapWindow = 10;

struct Mobile : View {
  using View::View;
  Field<"bid"> bid{*this};
  Field<"scale"> scale{*this};
  Field<"dragTime"> dragTime{*this};
  Field<"tapCount"> tapCount{*this};
  Field<"tapTimer"> tapTimer{*this};
  Field<"depth"> depth{*this};
  Field<"image_alpha"> image_alpha{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"image_yscale"> image_yscale{*this};
  Field<"x"> x{*this};
  Field<"y"> y{*this};
  Field<"id"> id{*this};
};

struct Slider : View {
  using View::View;
  Field<"value"> value{*this};
};

struct LayoutMethods : View {
  using View::View;
  Field<"buttonSetProp"> buttonSetProp{*this};
  Field<"buttonSetPos"> buttonSetPos{*this};
};

bool PageShown() {
  return Call(kFn<"layer_get_visible">, Call(kFn<"layer_get_id">, "OptionsControlsMobile")).truthy();
}

Num MouseX() {
  KwlValue scratch;
  return Value::Of(*Place::Builtins().Peek(kVar<"mouse_x">, &scratch)).num();
}
Num MouseY() {
  KwlValue scratch;
  return Value::Of(*Place::Builtins().Peek(kVar<"mouse_y">, &scratch)).num();
}
bool OnMe(CInstance* self) { return position_meeting(MouseX(), MouseY(), Mobile(self).id.value()); }

void Create(CInstance* self) {
  const Mobile w(self);
  w.depth = -9999;
  w.scale = 1;
  w.dragTime = 0;
  w.tapCount = 0;
  w.tapTimer = 0;
  w.image_alpha = 0.5;
}

// Copies control `control`'s layout onto the widget.
void LoadLayout(const Mobile& w, int control) {
  const TouchLayout layout(Place::Target(game::settings::obj_config));
  const TouchLayout::Control c = layout.Of(control);
  w.x = c.x.value();
  w.y = c.y.value();
  w.scale = c.scale.value();
  w.image_alpha = c.opacity.value();
}

// A tap: the widget becomes the selected control, the slider shows its
// opacity, and a second tap within the window steps its size.
// `loaded` is the control whose layout the widget took this frame, -1 when its
// object does not list its `bid`.
void Tap(CInstance* self, const Value& control, int loaded, double wrapAbove, bool inclusive) {
  const Mobile w(self);
  TheMenu().mobSelectedButton = control;
  // The widget's opacity: the one it loaded, read at the stored precision (the
  // slider hands its value back to the layout every frame, and image_alpha is
  // single-precision), or image_alpha itself (the 0.5 of its Create event) when
  // it loaded none.
  const Value opacity = loaded >= 0 ? TouchLayout(Place::Target(game::settings::obj_config)).Of(loaded).opacity.value()
                                    : w.image_alpha.value();
  Slider(Place::Target(obj_menu_slider)).value = opacity;
  w.tapCount += 1;
  if (w.tapCount >= 2) {
    w.scale += 0.5;
    if (inclusive ? w.scale >= wrapAbove : w.scale > wrapAbove) w.scale = 0.5;
    CallMethod(LayoutMethods(Place::Target(game::settings::obj_controls)).buttonSetProp.value(), control,
               w.scale.value(), opacity);
    w.tapCount = 0;
  }
  w.tapTimer = kTapWindow;
}

void TapWindow(const Mobile& w) {
  if (w.tapTimer > 0) {
    w.tapTimer -= 1;
  } else {
    w.tapCount = 0;
  }
}

void Hold(CInstance* self) {
  const Mobile w(self);
  if (Call(kFn<"mouse_check_button">, -1).truthy()) {
    if (w.dragTime < kDragFrames && OnMe(self)) w.dragTime += 1;
  } else {
    w.dragTime = 0;
  }
}

// While dragged the control follows the pointer, and no other widget of the
// page counts its hold.
void Drag(CInstance* self, const Value& control) {
  const Mobile w(self);
  if (w.dragTime < kDragFrames) return;
  CallMethod(LayoutMethods(Place::Target(game::settings::obj_controls)).buttonSetPos.value(), control, MouseX(),
             MouseY());
  for (int32_t object : {obj_menu_mobilebutton, obj_menu_mobilebutton2, obj_menu_mobiledpad}) {
    With(ObjectRef(object), [self](CInstance* i) {
      if (i != self) Mobile(i).dragTime = 0;
      return true;
    });
  }
}

bool Released() { return Call(kFn<"mouse_check_button_released">, -1).truthy(); }

// The button widgets: the ids their object's layout lookup accepts.
void ButtonDraw(CInstance* self, int first, int last) {
  if (!PageShown()) return;
  const Mobile w(self);
  int loaded = -1;
  for (int k = first; k <= last; ++k) {
    if (w.bid == k) {
      LoadLayout(w, k);
      loaded = k;
      break;
    }
  }
  const Value control = w.bid.value();
  if (Released() && OnMe(self)) Tap(self, control, loaded, 2, true);
  TapWindow(w);
  Hold(self);
  Drag(self, control);
}

void DrawGui(CInstance* self) {
  if (!PageShown()) return;
  const Mobile w(self);
  w.image_xscale = w.scale.value();
  w.image_yscale = w.scale.value();
  Call(kFn<"draw_self">);
}

}  // namespace

// ---- obj_menu_mobilebutton (A, B, C) ------------------------------------------------------

void kwl_Object_obj_menu_mobilebutton_PreCreate_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Mobile(self).bid = 0;
}
void kwl_Object_obj_menu_mobilebutton_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Create(self);
}
void kwl_Object_obj_menu_mobilebutton_Draw_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  ButtonDraw(self, 1, 3);
}
void kwl_Object_obj_menu_mobilebutton_Draw_64(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  DrawGui(self);
}

// ---- obj_menu_mobilebutton2 (D, E, F, G, W) -----------------------------------------------

void kwl_Object_obj_menu_mobilebutton2_PreCreate_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Mobile(self).bid = 0;
}
void kwl_Object_obj_menu_mobilebutton2_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Create(self);
}
void kwl_Object_obj_menu_mobilebutton2_Draw_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  ButtonDraw(self, 4, 8);
}
void kwl_Object_obj_menu_mobilebutton2_Draw_64(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  DrawGui(self);
}

// ---- obj_menu_mobiledpad (the joystick, control 0) ----------------------------------------

void kwl_Object_obj_menu_mobiledpad_Create_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  Create(self);
}

// The pad counts its hold before it looks for a tap, and wraps its size above 1.5.
void kwl_Object_obj_menu_mobiledpad_Draw_0(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  if (!PageShown()) return;
  const Mobile w(self);
  LoadLayout(w, 0);
  Hold(self);
  if (Released() && OnMe(self)) Tap(self, Value(0), 0, 1.5, false);
  TapWindow(w);
  Drag(self, Value(0));
}

void kwl_Object_obj_menu_mobiledpad_Draw_64(CInstance* self, CInstance* other) {
  Frame frame(__func__, self, other);
  DrawGui(self);
}
