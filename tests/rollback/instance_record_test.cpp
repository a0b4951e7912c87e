/*
 * Writes instances to records and reads them back into other instances, checking what is restored,
 * what is left alone and what is refused. Save runs WriteInstanceRecord and returns the bytes;
 * Load runs ReadInstanceRecord on them and reports its result and error text. A record holds the
 * built-in fields, the path and timeline state if there is any, and the named variables. Each test
 * sets up object 0 with AddObject and Resolve before it makes instances of it.
 */
#include "runtime/rollback/state/instance_record.h"

#include <gtest/gtest.h>

#include "runtime/script/string_helpers.h"
#include "runtime/value/instance.h"
#include "value/instance_fixture.h"

namespace Rollback {
namespace {

class RollbackInstanceRecord : public InstanceFixture {
 protected:
  // A failed write fails the test but does not stop it; the bytes written so far are still
  // returned.
  std::vector<uint8_t> Save(CInstance* instance, const std::vector<int32_t>& ids = {}) {
    StateWriter out;
    ValueWriter values(ids);
    EXPECT_TRUE(WriteInstanceRecord(out, values, instance));
    return out.Bytes();
  }
  bool Load(const std::vector<uint8_t>& bytes, CInstance* instance, std::string* error = nullptr) {
    StateReader in(bytes.data(), bytes.size());
    ValueReader values({});
    bool ok = ReadInstanceRecord(in, values, instance, false);
    if (error != nullptr) *error = in.Error();
    if (ok) {
      // A successful read must use up the whole record; bytes left over fail the test even though
      // Load returns true.
      EXPECT_EQ(in.Remaining(), 0u);
    }
    return ok;
  }
};

TEST_F(RollbackInstanceRecord, RoundTripRestoresFieldsPathAndVariables) {
  AddObject(0);
  Resolve();
  CInstance* a = Make(0, 10, 20);
  a->i_imagescalex = 2;
  a->i_imageangle = 45;
  a->i_hspeed = 1.5f;
  a->i_timer[11] = 7;
  a->i_bbox[0] = 1;
  a->i_bbox[1] = 2;
  a->i_bbox[2] = 3;
  a->i_bbox[3] = 4;
  // The box was set by hand, so its dirty flag is cleared to let it stand as up to date.
  a->i_flags &= ~INSTANCE_FLAG_BBOX_DIRTY;
  a->i_flags |= INSTANCE_FLAG_PERSISTENT;
  // The call gives the instance its path and timeline data, so it must come before the next line,
  // which uses the pointer directly.
  a->PathTimeline()->pathPosition = 0.25f;
  a->i_pathtimeline->timelineSpeed = 3;
  a->AddRealMember("hp", 42, 0);
  a->AddStringMember("who", "rex", 0);
  std::vector<uint8_t> saved = Save(a);
  // Peers and files rely on the layout: x after flags, object, sprite, nine
  // drawing floats, blend, mask and depth; the box as left, right, top, bottom.
  auto floatAt = [&](size_t at) {
    float f;
    // Copied because an offset into a byte vector need not be aligned for a float.
    memcpy(&f, saved.data() + at, 4);
    return f;
  };
  // Three 4-byte fields, nine floats and three more fields come first: 12 + 36 + 12 = 60.
  EXPECT_EQ(floatAt(60), 10);
  EXPECT_EQ(floatAt(112), 1);
  // In i_bbox the right edge is element 2 and the top is element 1, so the record swaps the middle
  // two: 1, 3, 2, 4.
  EXPECT_EQ(floatAt(116), 3);
  EXPECT_EQ(floatAt(120), 2);
  EXPECT_EQ(floatAt(124), 4);

  CInstance* b = Make(0, 0, 0);
  b->AddRealMember("kept", 9, 0);  // not in the record: stays
  // A different value under a saved name, to show that loading overwrites it.
  b->AddRealMember("hp", 1, 0);
  ASSERT_TRUE(Load(saved, b));
  EXPECT_EQ(b->i_x, 10);
  EXPECT_EQ(b->i_y, 20);
  EXPECT_EQ(b->i_imagescalex, 2);
  EXPECT_EQ(b->i_imageangle, 45);
  EXPECT_EQ(b->i_hspeed, 1.5f);
  EXPECT_EQ(b->i_timer[11], 7);
  for (int i = 0; i < 4; i++) EXPECT_EQ(b->i_bbox[i], a->i_bbox[i]) << i;
  EXPECT_TRUE(b->i_flags & INSTANCE_FLAG_PERSISTENT);
  ASSERT_NE(b->i_pathtimeline, nullptr);
  EXPECT_EQ(b->i_pathtimeline->pathPosition, 0.25f);
  EXPECT_EQ(b->i_pathtimeline->timelineSpeed, 3);
  EXPECT_EQ(b->GetOrAddMember("hp")->real, 42);
  EXPECT_STREQ(b->GetOrAddMember("who")->str->text, "rex");
  EXPECT_EQ(b->GetOrAddMember("kept")->real, 9);

  // Saving the loaded instance gives the same bytes back, but for the kept variable.
  CInstance* c = Make(0, 0, 0);
  ASSERT_TRUE(Load(saved, c));
  EXPECT_EQ(Save(c), saved);
}

TEST_F(RollbackInstanceRecord, InstancesHeldAsStructValuesComeBackByIdentity) {
  AddObject(0);
  Resolve();
  CInstance* a = Make(0);
  CInstance* friendly = Make(0);
  RValue me, other;
  me.obj = a;
  me.flags = 0;
  me.kind = VALUE_OBJECT;
  // Copies the kind and flags too, so only the instance pointer has to change.
  other = me;
  other.obj = friendly;
  a->AddValueMember("me", &me, 0);
  a->AddValueMember("pal", &other, 0);
  std::vector<uint8_t> saved = Save(a);
  CInstance* b = Make(0);
  ASSERT_TRUE(Load(saved, b));
  // The record's own instance is the one read into; others are found by id.
  EXPECT_EQ(b->GetOrAddMember("me")->obj, b);
  EXPECT_EQ(b->GetOrAddMember("pal")->obj, friendly);
}

TEST_F(RollbackInstanceRecord, PathlessRecordKeepsARunningPath) {
  AddObject(0);
  Resolve();
  CInstance* a = Make(0);
  CInstance* b = Make(0);
  b->PathTimeline()->pathIndex = 3;
  // PathTimeline was not called on a, so its record holds no path, and reading it must not drop
  // the one b has.
  ASSERT_TRUE(Load(Save(a), b));
  ASSERT_NE(b->i_pathtimeline, nullptr);
  EXPECT_EQ(b->i_pathtimeline->pathIndex, 3);
}

TEST_F(RollbackInstanceRecord, DamagedRecordIsRefusedAndLeavesTheInstanceAlone) {
  AddObject(0);
  Resolve();
  CInstance* a = Make(0, 5, 6);
  a->AddRealMember("hp", 42, 0);
  std::vector<uint8_t> saved = Save(a);
  CInstance* b = Make(0, 1, 1);
  b->AddRealMember("hp", 1, 0);
  // Every cut, and a variable count far beyond the bytes.
  for (size_t cut = 0; cut < saved.size(); cut++) {
    // Cuts run from no bytes to all but the last. The same b takes each one, so a field or
    // variable changed by any partial read would show in the checks at the end.
    std::vector<uint8_t> part(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(cut));
    std::string error;
    EXPECT_FALSE(Load(part, b, &error)) << cut;
    EXPECT_FALSE(error.empty()) << cut;
  }
  std::vector<uint8_t> huge = saved;
  // The record ends with its one variable: 3 bytes of name, 4 of kind and 8 of value. The 4-byte
  // count sits just before these 15 bytes, 19 from the end.
  size_t countAt = saved.size() - (3 + 4 + 8) - 4;  // before "hp\0", kind word and real
  // Over 268 million variables, with only 15 bytes left to hold them.
  int32_t many = 0x10000000;
  memcpy(huge.data() + countAt, &many, 4);
  std::string error;
  EXPECT_FALSE(Load(huge, b, &error));
  EXPECT_NE(error.find("variables do not fit"), std::string::npos) << error;
  // The record holds x 5 and hp 42, so both values of 1 are b's own.
  EXPECT_EQ(b->i_x, 1);
  EXPECT_EQ(b->GetOrAddMember("hp")->real, 1);
}

}  // namespace
}  // namespace Rollback
