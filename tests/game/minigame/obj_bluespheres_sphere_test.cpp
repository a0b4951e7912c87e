// The blue sphere: collected when its collector comes nearer than 16 pixels,
// then fading out over 32 steps and gone in the 33rd; without a collector it
// waits.
#include "game/minigame/minigame_fixture.h"

namespace {

using gametest::MinigameTest;
namespace mg = game::minigame;

// Reads and writes a sphere's variables by their script names. A view is built on the spot from
// the instance pointer, and an assignment through it reaches the instance itself, so the next step
// event sees it.
struct Sphere : kwl::View {
  using View::View;
  // Holds either an object reference or the id of one instance; the cases below use both forms.
  Field<"obj_bluespheres_vorpo"> collector{*this};
  Field<"flag"> flag{*this};
  Field<"fade"> fade{*this};
  Field<"depth"> depth{*this};
  Field<"image_xscale"> image_xscale{*this};
  Field<"image_yscale"> image_yscale{*this};
};

class BlueSphere : public MinigameTest {
 protected:
  CInstance* MakeSphere(double x, double y) { return Make(mg::object::obj_bluespheres_sphere, x, y); }
  void StepSphere(CInstance* s) { On(s, kwl_Object_obj_bluespheres_sphere_Step_0); }
  // The collector's distance from the sphere, as the sphere measures it.
  double Distance(CInstance* sphere, const kwl::Value& collector) {
    // Makes the sphere the calling instance, since distance_to_object measures from the caller,
    // between bounding boxes and not between origins.
    kwl::Frame frame(__func__, sphere, sphere);
    return Num(kwl::Call(kwl::kFn<"distance_to_object">, collector));
  }
};

TEST_F(BlueSphere, IsCollectedNearerThanSixteenPixelsOnly) {
  CInstance* collector = Make(mg::object::obj_durazezo_pil, 0, 100);
  ASSERT_NE(collector, nullptr);
  const mg::Player c(collector);
  c.vspeed = 0;
  struct Case {
    const char* name;
    double distance;
    bool collected;
  };
  // The limit itself does not collect: 16 leaves the flag unset, 15.99 sets it.
  const Case cases[] = {{"16 away", 16, false}, {"15.99 away", 15.99, true}, {"touching", 0, true}};
  for (const Case& k : cases) {
    CInstance* sphere = MakeSphere(200, 100);
    Sphere(sphere).collector = kwl::ObjectRef(mg::object::obj_durazezo_pil);
    c.x = 300;
    const double far = Distance(sphere, kwl::ObjectRef(mg::object::obj_durazezo_pil));
    // Both stand at y 100, so the gap is horizontal and shrinks pixel for pixel as the collector
    // moves left. If 90 were measured at x 300, a distance of 16 would need x 300 - 74 = 226.
    c.x = 300 - (far - k.distance);
    // Checks the placement before the step; the tolerance must stay well below the 0.01 that
    // separates the first two cases.
    EXPECT_NEAR(Distance(sphere, kwl::ObjectRef(mg::object::obj_durazezo_pil)), k.distance, 1e-3) << k.name;
    StepSphere(sphere);
    EXPECT_EQ(Sphere(sphere).flag.value().truthy(), k.collected) << k.name;
    EXPECT_EQ(Num(Sphere(sphere).depth.value()), -9) << k.name;
    Destroy(mg::object::obj_bluespheres_sphere);
  }
}

TEST_F(BlueSphere, FadesOutForGoodOnceCollectedAndGoesInThe33rdStep) {
  CInstance* collector = Make(mg::object::obj_durazezo_pil, 200, 100);
  mg::Player(collector).vspeed = 0;
  CInstance* sphere = MakeSphere(200, 100);
  Sphere(sphere).collector = kwl::Value(double(collector->i_id));
  StepSphere(sphere);
  ASSERT_TRUE(Sphere(sphere).flag.value().truthy());
  mg::Player(collector).x = 5000;  // moving away again changes nothing
  // The collecting step takes no alpha yet: step 2 leaves 1 - 1/32 = 0.96875, and step 32 leaves
  // 0.03125.
  for (int step = 2; step <= 32; ++step) {
    StepSphere(sphere);
    EXPECT_NEAR(sphere->i_imagealpha, 1 - (step - 1) / 32.0, 1e-6) << step;
  }
  // Destroyed instances go only when the deferred work is processed, so without this call the
  // count of 1 would not prove that the sphere outlives step 32.
  Run_ProcessDeferred();
  EXPECT_EQ(Count(mg::object::obj_bluespheres_sphere), 1);
  StepSphere(sphere);
  // The sphere is destroyed in this step but still readable until the deferred work runs, so its
  // final alpha and scales are checked first.
  EXPECT_NEAR(sphere->i_imagealpha, 0, 1e-6);
  EXPECT_NEAR(Num(Sphere(sphere).image_xscale.value()), 0.5, 1e-6);
  EXPECT_NEAR(Num(Sphere(sphere).image_yscale.value()), 2, 1e-6);
  Run_ProcessDeferred();
  EXPECT_EQ(Count(mg::object::obj_bluespheres_sphere), 0);
}

TEST_F(BlueSphere, WaitsWithoutACollectorOrAnInstanceOfIt) {
  CInstance* alone = MakeSphere(200, 100);
  CInstance* missing = MakeSphere(220, 100);
  // Names an object that has no instance in this case, whereas the other sphere is given no
  // collector at all.
  Sphere(missing).collector = kwl::ObjectRef(mg::object::obj_durazezo_eggy2);
  for (int step = 0; step < 5; ++step) {
    StepSphere(alone);
    StepSphere(missing);
  }
  EXPECT_FALSE(Sphere(alone).flag.value().truthy());
  EXPECT_FALSE(Sphere(missing).flag.value().truthy());
}

}  // namespace
