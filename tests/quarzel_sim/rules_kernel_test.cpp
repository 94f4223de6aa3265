// The bare rules kernel plays the very matches of the simulator: same seeds, same counts,
// same winners and scores, for every seat count and seat 1 style it covers.
#include "tools/quarzel_sim/rules_kernel.h"

#include <gtest/gtest.h>

#include "tools/quarzel_sim/match_simulator.h"

namespace quarzel::sim {
namespace {

struct Case {
  int seats;
  PersonStyle person;
  int winningPoints;
};

TEST(RulesKernelTest, PlaysTheSimulatorsMatchesToTheSameEnd) {
  // The four rows cover two, three and four seats, each person style and both a short and a long
  // match.
  const Case cases[] = {{2, PersonStyle::FirstFit, 50},
                        {3, PersonStyle::BestScore, 50},
                        {4, PersonStyle::Random, 50},
                        {4, PersonStyle::FirstFit, 150}};
  for (const Case& c : cases) {
    SimOptions options;
    options.seats = c.seats;
    options.person = c.person;
    options.winningPoints = c.winningPoints;
    options.seed = 11;
    // Both are built from the same options, seed included; otherwise their matches could not be
    // compared one by one.
    MatchSimulator simulator(options);
    RulesKernel kernel(options);
    // Each object plays eight matches in a row, so anything left over from one match would show in
    // the next.
    for (int m = 1; m <= 8; ++m) {
      SCOPED_TRACE(::testing::Message() << c.seats << " seats, " << ToName(c.person) << ", to "
                                        << c.winningPoints << ", match " << m);
      const MatchRecord table = simulator.Play(m);
      const KernelMatch rules = kernel.Play(m);
      // An unfinished match stops the test here, before its partial counts are compared.
      ASSERT_EQ(table.error, "");
      ASSERT_EQ(rules.error, "");
      // The simulator keeps a record for each round, while the kernel only counts them.
      EXPECT_EQ(rules.rounds, static_cast<int>(table.rounds.size()));
      EXPECT_EQ(rules.counts.placements, table.counts.placements);
      EXPECT_EQ(rules.counts.draws, table.counts.draws);
      EXPECT_EQ(rules.counts.passes, table.counts.passes);
      EXPECT_EQ(rules.scores, table.scores);
      // Must hold before the winner is dereferenced below.
      ASSERT_TRUE(rules.winner.has_value());
      EXPECT_EQ(std::string(rules::ToName(*rules.winner)), table.winner.value_or(""));
    }
  }
}

TEST(RulesKernelTest, RefusesMasterMode) {
  SimOptions options;
  options.master = true;
  RulesKernel kernel(options);
  // The refusal comes back as text in the result, so a caller has to look at error before using
  // the counts.
  EXPECT_NE(kernel.Play(1).error, "") << "master mode needs the table's countdown";
}

}  // namespace
}  // namespace quarzel::sim
