// The engine's per-run session: one value per type, made on first use, and
// nothing shared between two engines.
#include "platform/core/session.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/engine.h"

namespace prowl {
namespace {

// The default of 7 is deliberately not zero, so a value made from its initialisers can be told
// from zeroed memory.
struct Tally {
  int n = 7;
  bool rung = false;
};
struct Other {
  int n = 0;
};

TEST(Session, EachTypeHasOneValueMadeFromItsDefaultsOnFirstUse) {
  Session s;
  Tally& t = s.get<Tally>();
  EXPECT_EQ(t.n, 7);
  EXPECT_FALSE(t.rung);
  t.n = 9;
  s.get<Other>().n = 3;  // another slot, made after the first one
  // The reference was taken before the slot for Other existed, so this also requires that adding a
  // slot does not move earlier values.
  EXPECT_EQ(&s.get<Tally>(), &t) << "the same value every time, not a fresh one";
  EXPECT_EQ(s.get<Tally>().n, 9);
  EXPECT_EQ(s.get<Other>().n, 3);
}

TEST(Session, TwoEnginesShareNothingAndANewOneStartsFromTheDefaults) {
  auto first = std::make_unique<Engine>();
  Engine second;
  first->session().get<Tally>().n = 1;
  EXPECT_EQ(second.session().get<Tally>().n, 7);
  second.session().get<Tally>().rung = true;
  EXPECT_FALSE(first->session().get<Tally>().rung);
  // The first engine held 1. Destroying it before the third is built shows that its value does not
  // carry over to a later engine.
  first.reset();
  Engine third;
  EXPECT_EQ(third.session().get<Tally>().n, 7);
  EXPECT_TRUE(second.session().get<Tally>().rung);
}

TEST(SessionValues, ANameReadsItsMemberFromTheSessionAskedAndAgainReplacesIt) {
  SessionValues::add("Tally.n", &Tally::n);
  SessionValues::add("Tally.rung", &Tally::rung);
  Session a;
  Session b;
  a.get<Tally>().n = 12;
  b.get<Tally>().rung = true;
  const SessionValues::Entry* n = SessionValues::find("Tally.n");
  const SessionValues::Entry* rung = SessionValues::find("Tally.rung");
  ASSERT_NE(n, nullptr);
  ASSERT_NE(rung, nullptr);
  // read yields a variant of pointers into the given session. std::get throws if the member's type
  // is not the one asked for.
  EXPECT_EQ(*std::get<int*>(n->read(a)), 12);
  EXPECT_EQ(*std::get<int*>(n->read(b)), 7);
  EXPECT_FALSE(*std::get<bool*>(rung->read(a)));
  EXPECT_TRUE(*std::get<bool*>(rung->read(b)));
  *std::get<int*>(n->read(b)) = 4;  // the dump's view is the value itself
  EXPECT_EQ(b.get<Tally>().n, 4);

  // The registry is reached through static calls, so the size is compared with a count taken just
  // before, not with a fixed number.
  const std::size_t count = SessionValues::entries().size();
  SessionValues::add("Tally.n", &Other::n);
  EXPECT_EQ(SessionValues::entries().size(), count) << "a name is listed once";
  // Session a has not been asked for Other until now, so the read finds the default 0. The old
  // entry would give 12.
  EXPECT_EQ(*std::get<int*>(SessionValues::find("Tally.n")->read(a)), 0);
  EXPECT_EQ(SessionValues::find("Tally.nothing"), nullptr);
}

}  // namespace
}  // namespace prowl
