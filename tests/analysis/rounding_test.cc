// Why every right-hand side is evaluated with a 64-bit significand. On the
// table tests/data/rounding/rounded-at-53.txt (found with
// scripts/search-rounding), evaluating in double instead, 53 bits, as a
// build whose long double is a plain double would, prints another seventh
// digit in the score file.
//
// The table has three individuals, so factor 3 is the residue that
// rounding leaves of the two real factors. The coordinate of I1 on it,
// INDCOORD(1,3), is the running sum of four terms
// ((Y(1,K) / ROWSUM(1)) * ATTCOORD(K,3)) / sqrt(EIGVAL(1)); the last term
// cancels the sum of the first three all but for about 2^-24 of it, so the
// bits of that term beyond a float's 24 decide the result. Evaluated with
// every operation rounded to 64 bits, it is -0x1.d25282p-28
// (-6.7858825226E-09), printed -6.785883E-09; rounded to 53 bits it is
// -0x1.d2528p-28 (-6.7858820785E-09), printed -6.785882E-09. Both values
// were checked with exact rational arithmetic from the operands below,
// rounding after every operation; at 113 bits the result is the 64-bit one.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include "analysis/analysis.h"
#include "support/program.h"

namespace quelmaro {
namespace {

using testing::readFile;
using testing::runProgram;
using testing::TempDir;
using testing::writeFile;

const std::filesystem::path kTable = std::filesystem::path(QUELMARO_SOURCE_DIR) / "tests" / "data" /
                                     "rounding" / "rounded-at-53.txt";

// The operands of the last term and the sum before it, as the analysis
// of the table stores them.
constexpr float kY14 = 0x1.a62682p-4f, kRowSum1 = 0x1.d3c9cep-2f;
constexpr float kAtt43 = -0x1.a5757ap-15f, kEigVal1 = 0x1.afb4cap-28f;
constexpr float kSumOfThree = 0x1.24e2dep-3f;
constexpr float kAt64 = -0x1.d25282p-28f, kAt53 = -0x1.d2528p-28f;

TEST(Rounding, TheAnalysisOfTheTableStoresTheSixtyFourBitResult) {
  auto d = std::make_unique<RunData>();
  d->NUMIND = 3;
  d->NUMATT = 4;
  d->NUMFAC = 3;
  const float rows[3][4] = {{37, 46, 44, 37}, {45, 10, 23, 2}, {36, 25, 23, 31}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 4; ++j) d->Y[atY(i, j)] = rows[i - 1][j - 1];
  formAnalysisMatrix(*d);
  decompose(*d);
  percentageBase(*d);
  attributeCoordinates(*d);
  individualCoordinates(*d);
  EXPECT_EQ(d->Y[atY(1, 4)].value(), kY14);
  EXPECT_EQ(d->ROWSUM[0].value(), kRowSum1);
  EXPECT_EQ(d->ATTCOORD[atATT(4, 3)].value(), kAtt43);
  EXPECT_EQ(d->EIGVAL[0].value(), kEigVal1);
  EXPECT_EQ(d->INDCOORD[atIND(1, 3)].value(), kAt64);
}

TEST(Rounding, TheLastTermNeedsSixtyFourBits) {
  const Real y = kY14, rowsum = kRowSum1, att = kAtt43, eig = kEigVal1, sum = kSumOfThree;
  const Real at64 = store(((y / rowsum) * att) / sqrt(Ext(eig)) + sum);
  EXPECT_EQ(at64.value(), kAt64);
  volatile double y53 = kY14;  // no folding: the arithmetic of the target
  const double term53 = ((y53 / kRowSum1) * kAtt43) / std::sqrt(double{kEigVal1});
  EXPECT_EQ(static_cast<float>(term53 + kSumOfThree), kAt53);
}

TEST(Rounding, TheScoreFilePrintsTheSixtyFourBitDigit) {
  TempDir dir;
  writeFile(dir / "table.txt", readFile(kTable));
  const auto o = runProgram({"table.txt", "table.sco"}, "", dir.path());
  ASSERT_EQ(o.status, 0) << o.err;
  std::istringstream scores(readFile(dir / "table.sco"));
  std::string record;
  while (std::getline(scores, record) && record.rfind(" I1 ", 0) != 0) {
  }
  EXPECT_TRUE(record.ends_with("   -6.785883E-09\r")) << record;
}

}  // namespace
}  // namespace quelmaro
