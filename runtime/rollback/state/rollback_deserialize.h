// Reading saved states back (the layout is rollback_serializer.h's): instance
// records into live or new instances, values of every kind, the objects of a
// state once each (shared and cyclic ones come back shared and cyclic),
// instance positions turned back into ids through the id list, and references
// to instances read later filled once every record is read.
//
// States may come from elsewhere, so the bytes are untrusted. Two kinds of
// trouble are told apart:
// - what a good writer can produce and the reader can step over (a value kind
//   without payload, an object kind it cannot make, a position outside the id
//   list, an instance that no longer exists) is collected as runtime errors and
//   reading goes on;
// - damage that leaves the bytes unreadable (a cut state, counts or lengths
//   the bytes cannot hold, unknown markers, numbers that name nothing earlier,
//   nesting deeper than kMaxDepth, an object this game does not have) stops
//   reading at once with the reader's error: the state is refused.
// RaiseErrors reports both through the script error path, in the order met.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/rollback/state/rollback_serializer.h"
#include "runtime/rollback/state/state_bytes.h"
#include "runtime/value/rvalue.h"

class CAnimCurve;
class CAnimCurveChannel;
class CCurvePoint;
class CInstance;
class CScriptRef;
class QkObjectBase;

namespace Rollback {

class RollbackDeserializer {
 public:
  static constexpr int32_t kMaxDepth = kMaxValueDepth;  // the writer's bound

  // ids: the state's id list (instance positions become these ids); empty
  // leaves positions as they are.
  explicit RollbackDeserializer(std::vector<int32_t> ids) : ids_(std::move(ids)) {}

  // Reads one record into the instance. Fields are only changed once the whole
  // record has been read. isNew: the instance was made for this record and
  // takes the saved object, joining its lists unless the saved flags say
  // deactivated.
  bool ReadInstance(StateReader& in, CInstance* instance, bool isNew);
  // Reads one value into out (which the caller frees). root: the instance whose
  // record is being read, or null.
  bool ReadValue(StateReader& in, CInstance* root, RValue* out);
  // Fills the references to instances that were missing when they were read;
  // those still missing are errors.
  void ResolvePendingInstances();
  // The collected errors, then the reader's own failure, through Code_Error
  // (the first one leaves by exception unless errors are being swallowed).
  void RaiseErrors(const StateReader& in) const;
  const std::vector<std::string>& Errors() const { return errors_; }

 private:
  bool ReadObject(StateReader& in, CInstance* root, RValue* out);
  bool ReadArray(StateReader& in, CInstance* root, RValue* out);
  bool ReadArrayItems(StateReader& in, CInstance* root, ArrayRef* array);
  // True when the object is complete (nothing more follows in the bytes).
  bool ReadObjectMarker(StateReader& in, CInstance* root, RValue* out, int32_t objectKind);
  bool ReadMethod(StateReader& in, CInstance* root, RValue* out);
  // count {name, value} set on the object; read and dropped for none.
  bool ReadVariables(StateReader& in, CInstance* root, QkObjectBase* object);
  bool ReadAnimCurve(StateReader& in, CAnimCurve* curve);
  bool ReadAnimCurveChannel(StateReader& in, CAnimCurveChannel* channel);
  bool ReadCurvePoint(StateReader& in, CCurvePoint* point);
  // A new object of the kind, or null (with an error) for kinds it cannot make.
  QkObjectBase* CreateObjectOfKind(int32_t objectKind);
  void Error(const char* message);
  // A value read into a temporary moved to its place: a missing instance it
  // waits for is filled there (nowhere when place is null).
  void Relocate(const RValue* from, RValue* place);
  // The record's variable set on the instance, as AddValueMemberById sets it;
  // its slot.
  RValue* SetMember(CInstance* instance, int32_t id, const RValue& value);

  // A method's bound self that waits: the method is bound to the instance
  // once it is read.
  void WaitInMethod(const RValue* from, CScriptRef* method);

  struct Pending {
    RValue* slot;  // null when a method waits
    int32_t id;
    int32_t objectIndex;
    CScriptRef* method = nullptr;
  };

  // A record's variable as read, before the instance takes it: the name stays
  // in the state's bytes.
  // id is the name's variable id when the name was the one known for its place
  // (-1 otherwise).
  struct Variable {
    const char* name;
    size_t length;
    int32_t id;
    RValue value;
  };

  std::vector<int32_t> ids_;
  std::vector<Variable> variables_;
  // Records of one object list the same names in the same order: the id found
  // for the name at a place of the list serves the next record while the name
  // there matches.
  std::vector<std::pair<KnownText, int32_t>> known_;
  // Arrays and other objects are numbered from one counter but kept apart, so
  // a number cannot make an array of an object or the reverse.
  std::unordered_map<int32_t, ArrayRef*> arrays_;
  std::unordered_map<int32_t, QkObjectBase*> objects_;
  std::vector<Pending> pending_;
  std::vector<std::string> errors_;
  int32_t depth_ = 0;
};

}  // namespace Rollback
