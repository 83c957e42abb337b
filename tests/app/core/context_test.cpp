#include "app/core/context.h"

#include <gtest/gtest.h>

namespace {

struct Plain {
  int value = 7;
};

struct NeedsPlain {
  explicit NeedsPlain(app::Context& c) : plain(c.get<Plain>()) {}
  Plain& plain;
};

struct CycleB;
struct CycleA {
  explicit CycleA(app::Context& c);
};
struct CycleB {
  explicit CycleB(app::Context& c) { c.get<CycleA>(); }
};
CycleA::CycleA(app::Context& c) { c.get<CycleB>(); }

TEST(Context, CreatesAtFirstLookupAndKeepsOneInstance) {
  app::Context c;
  EXPECT_EQ(c.find<Plain>(), nullptr);
  auto& a = c.get<Plain>();
  a.value = 9;
  EXPECT_EQ(&c.get<Plain>(), &a);
  EXPECT_EQ(c.get<NeedsPlain>().plain.value, 9);
}

TEST(Context, FactoryAndPutWinOverConstruction) {
  app::Context c;
  c.registerFactory<Plain>([](app::Context&) {
    auto p = std::make_unique<Plain>();
    p->value = 42;
    return p;
  });
  EXPECT_EQ(c.get<Plain>().value, 42);

  app::Context d;
  d.put(std::make_unique<Plain>(Plain{5}));
  EXPECT_EQ(d.get<Plain>().value, 5);
}

TEST(Context, TheStepAfterCreationRunsOnceAndMayLookTheObjectUp) {
  app::Context c;
  int steps = 0;
  c.registerFactory<Plain>([](app::Context&) { return std::make_unique<Plain>(); },
                           [&](Plain& made) {
                             ++steps;
                             EXPECT_EQ(&c.get<Plain>(), &made);
                             made.value = 11;
                           });
  EXPECT_EQ(c.get<Plain>().value, 11);
  c.get<Plain>();
  EXPECT_EQ(steps, 1);
}

TEST(Context, CyclicLookupFailsLoudly) {
  app::Context c;
  EXPECT_THROW(c.get<CycleA>(), std::logic_error);
}

}  // namespace
