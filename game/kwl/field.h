// Views: a compiled function's picture of the variables it uses, so that the code
// reads like the script it stands for:
//
//   struct Player : kwl::View {
//     using View::View;
//     Field<"gspd"> gspd{*this};
//     Field<"acc"> acc{*this};
//   };
//   Player self(selfInstance);
//   if (self.gspd == 0 && ...) self.gspd -= self.acc;
//
// A Field is one named variable of its view's place (game/kwl/place.h). It reads
// as a number (Num) in arithmetic, as the script's truth in conditions, and is
// compared through the runtime's value comparison; assignments store reals,
// booleans and values as the script's assignments do.
#pragma once

#include <cstdint>

#include "game/kwl/names.h"
#include "game/kwl/place.h"
#include "game/kwl/value.h"

namespace kwl {

template <Name N>
class Field;

// Fields named x and y take the places' position paths (game/kwl/place.h).
template <Name N>
inline constexpr bool kIsPositionName = sizeof(N.text) == 2 && (N.text[0] == 'x' || N.text[0] == 'y');

// The base of every view: its place. Fields point at it, so a view is never
// copied or moved.
class View {
 public:
  explicit View(CInstance* self) : m_place(Place::Self(self)) {}
  explicit View(Place place) : m_place(place) {}
  View(const View&) = delete;
  View& operator=(const View&) = delete;
  const Place& place() const { return m_place; }

  template <Name N>
  using Field = kwl::Field<N>;

 private:
  Place m_place;
};

// One element of an array variable (achivements[21]).
class Element {
 public:
  Element(const Place& place, const Var& var, int32_t index) : m_place(place), m_var(var), m_index(index) {}
  Value value() const {
    Value out;
    m_place.GetElement(m_var, m_index, &out);
    return out;
  }
  explicit operator bool() const { return value().truthy(); }
  const Element& operator=(const Value& v) const {
    Value copy = v;
    m_place.SetElement(m_var, m_index, &copy);
    return *this;
  }

 private:
  const Place& m_place;
  const Var& m_var;
  int32_t m_index;
};

template <Name N>
class Field {
 public:
  explicit Field(const View& view) : m_place(&view.place()) {}
  Field(const Field&) = default;

  static const Var& var() { return kVar<N>; }
  const Place& place() const { return *m_place; }

  // ---- Reads
  // The whole value, a counted copy.
  Value value() const {
    if constexpr (kIsPositionName<N>) {
      if (const CInstance* instance = m_place->PositionInstance(var())) return Value(Place::PositionField(instance, var()));
    }
    Value scratch;
    const RValue* v = m_place->Peek(var(), &scratch);
    return v == &scratch ? std::move(scratch) : Value::Of(*v);
  }
  Num num() const {
    if constexpr (kIsPositionName<N>) return m_place->PositionNumber(var());
    return m_place->Number(var());
  }
  operator Num() const { return num(); }  // NOLINT: fields are numbers in arithmetic
  explicit operator bool() const {
    KwlValue scratch;
    return RValue_ToBool(m_place->Peek(var(), &scratch));
  }
  // -1, 0, 1 or -2 (not comparable) against a number or another value.
  int CompareWith(Num x) const {
    if constexpr (kIsPositionName<N>) {
      if (const CInstance* instance = m_place->PositionInstance(var())) {
        return Compare(Num(Place::PositionField(instance, var())), x);
      }
    }
    KwlValue scratch;
    return RValue_CompareWithReal(m_place->Peek(var(), &scratch), x.real(), true);
  }
  int CompareWith(const RValue& other) const {
    if constexpr (kIsPositionName<N>) {
      const CInstance* instance = other.kind == VALUE_REAL ? m_place->PositionInstance(var()) : nullptr;
      if (instance != nullptr) return Compare(Num(Place::PositionField(instance, var())), Num(other.real));
    }
    KwlValue scratch;
    return RValue_Compare(m_place->Peek(var(), &scratch), &other, true, g_MathEpsilon);
  }
  Element operator[](int32_t index) const { return Element(*m_place, var(), index); }

  // ---- Writes
  const Field& operator=(double x) const { return Store(x); }
  const Field& operator=(int x) const { return Store(double(x)); }
  const Field& operator=(Num x) const { return Store(x.real()); }
  const Field& operator=(bool flag) const {
    KwlValue v;
    Value::SetBool(&v, flag);
    m_place->Set(var(), &v);
    return *this;
  }
  // A string literal is text (not the pointer's truth).
  const Field& operator=(const char* text) const { return *this = Value(text); }
  const Field& operator=(const Value& v) const {
    Value copy = v;
    m_place->Set(var(), &copy);
    return *this;
  }
  const Field& operator=(const Field& other) const { return *this = other.value(); }
  template <Name M>
  const Field& operator=(const Field<M>& other) const {
    return *this = other.value();
  }
  const Field& operator+=(Num x) const { return Add(x.real()); }
  const Field& operator-=(Num x) const { return Add(-x.real()); }
  const Field& operator*=(Num x) const {
    m_place->MulReal(var(), x.real());
    return *this;
  }

 private:
  const Field& Store(double x) const {
    if constexpr (kIsPositionName<N>) m_place->SetPosition(var(), x);
    else m_place->SetReal(var(), x);
    return *this;
  }
  const Field& Add(double x) const {
    if constexpr (kIsPositionName<N>) m_place->AddPosition(var(), x);
    else m_place->AddReal(var(), x);
    return *this;
  }
  const Place* m_place;
};

// A field passed where a value is wanted (builtin and script arguments).
template <Name N>
Value AsValue(const Field<N>& field) {
  return field.value();
}
inline const Value& AsValue(const Value& value) { return value; }
inline Value AsValue(Num number) { return Value(number); }
inline Value AsValue(double number) { return Value(number); }
inline Value AsValue(int number) { return Value(number); }
inline Value AsValue(bool flag) { return Value(flag); }
inline Value AsValue(const char* text) { return Value(text); }
inline Value AsValue(const Element& element) { return element.value(); }

// Comparisons of fields with numbers and with other fields (a comparison with a
// held Value is Field::CompareWith).
inline int Flipped(int c) { return c == kCompareIncomparable ? c : -c; }
#define KWL_FIELD_COMPARISON(op, test)                 \
  template <Name N>                                    \
  bool operator op(const Field<N>& a, Num b) {         \
    return test(a.CompareWith(b));                     \
  }                                                    \
  template <Name N>                                    \
  bool operator op(Num a, const Field<N>& b) {         \
    return test(Flipped(b.CompareWith(a)));            \
  }                                                    \
  template <Name A, Name B>                            \
  bool operator op(const Field<A>& a, const Field<B>& b) { \
    return test(a.CompareWith(b.value()));             \
  }
KWL_FIELD_COMPARISON(==, IsEqual)
KWL_FIELD_COMPARISON(!=, !IsEqual)
KWL_FIELD_COMPARISON(<, IsLess)
KWL_FIELD_COMPARISON(>, IsGreater)
KWL_FIELD_COMPARISON(<=, IsLessOrEqual)
KWL_FIELD_COMPARISON(>=, IsGreaterOrEqual)
#undef KWL_FIELD_COMPARISON

// The runner's builtin variables the game reads (process-wide, not per instance).
struct Builtins : View {
  Builtins() : View(Place::Builtins()) {}
  Field<"room"> room{*this};
  Field<"room_width"> room_width{*this};
  Field<"room_height"> room_height{*this};
  Field<"current_time"> current_time{*this};
};
inline const Builtins builtin;

}  // namespace kwl
