// The unit catalogue: conversions within a family, refusals across families, whole counts of
// decimal quantities and residue-free stored figures.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "data/units/units.h"
#include "tests/test_support.h"

namespace {

// Each row is looked up in one direction only. The names "Grams" and " kg " show that case and
// surrounding spaces do not matter, and "my plot" that an unknown unit still converts to itself
// with factor 1.
TEST(Units, ConvertsWithinAFamilyAndNeverAcross) {
  struct Case {
    const char* from;
    const char* to;
    std::optional<double> factor;  // how many `to` in one `from`; nullopt: refused
  };
  const Case cases[] = {
      // the repackaging pairs
      {"tons", "kg", 1000},
      {"tons", "lbs", 2204.6226218},
      {"kg", "g", 1000},
      {"lbs", "oz", 16},
      // and every other pair of a family
      {"kg", "lbs", 2.2046226218},
      {"g", "tons", 0.000001},
      {"Grams", " kg ", 0.001},
      {"liters", "ml", 1000},
      {"gallons", "liters", 3.785411784},
      {"dozen", "pieces", 12},
      {"heads", "pieces", 1},
      {"hectares", "acres", 2.4710538147},
      {"acres", "sq_m", 4046.8564224},
      {"sq_ft", "sq_m", 0.09290304},
      {"crates", "crates", 1},
      {"my plot", "my plot", 1},
      // refused: another family, a container of unknown content, an unknown unit
      {"crates", "tons", std::nullopt},
      {"kg", "liters", std::nullopt},
      {"acres", "kg", std::nullopt},
      {"crates", "pieces", std::nullopt},
      {"bags", "crates", std::nullopt},
      {"my plot", "acres", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    const auto factor = units::factor(c.from, c.to);
    // Fatal, so both optionals agree on holding a value before either is read.
    ASSERT_EQ(factor.has_value(), c.factor.has_value());
    if (factor) {
      // The tolerance is relative: a fixed one would be far too wide for 0.000001 or too tight for
      // 4046.8564224.
      EXPECT_NEAR(*factor, *c.factor, *c.factor * 1e-9);
    }
  }
  EXPECT_EQ(units::convert(500, "kg", "tons"), 0.5);
  EXPECT_EQ(units::convert(3.3, "acres", "acres"), 3.3);
  // The last argument opens the advice in the message. Without it the advice starts with "use",
  // and a container as target is named itself, not a family such as weight.
  EXPECT_EQ(testing_support::error_of([] { units::convert(3, "crates", "tons", "harvest in"); }),
            "Cannot compare crates with tons: harvest in a unit of weight");
  EXPECT_EQ(testing_support::error_of([] { units::convert(3, "crates", "bags"); }),
            "Cannot compare crates with bags: use bags");
}

TEST(Units, WholeCountsAndSettledFiguresHaveNoBinaryResidue) {
  // In binary, 0.3 / 0.1 comes out just under 3, so plain truncation would give 2. Rounding to the
  // nearest would be wrong as well: 0.29 / 0.1 is 2.9 and must count as 2. A size of 0 gives 0.
  EXPECT_EQ(units::whole_count(1.1 * 1000, 1.1), 1000);
  EXPECT_EQ(units::whole_count(1.9, 0.1), 19);
  EXPECT_EQ(units::whole_count(0.3, 0.1), 3);
  EXPECT_EQ(units::whole_count(0.29, 0.1), 2);
  EXPECT_EQ(units::whole_count(100, 3), 33);
  EXPECT_EQ(units::whole_count(5, 0), 0);

  EXPECT_EQ(units::settle(0.1 + 0.2 - 0.3), 0);
  // Negative zero compares equal to 0, so the sign has to be tested on its own.
  EXPECT_FALSE(std::signbit(units::settle(-1e-17)));
  EXPECT_EQ(units::settle(0.1 + 0.2), 0.3);
  EXPECT_EQ(units::settle(1.1 + 2.2), 3.3);
  EXPECT_EQ(units::settle(1234567.1 + 0.2), 1234567.3);
  // Removing residue must not swallow a small figure that is really meant.
  EXPECT_EQ(units::settle(0.000000001), 0.000000001);
  EXPECT_EQ(units::settle(-2.5), -2.5);
}

}  // namespace
