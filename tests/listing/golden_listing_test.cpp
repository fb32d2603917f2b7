#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "listing/analyse_listing.h"
#include "listing_test_support.h"
#include "testing/temp_folder.h"

namespace vantrel {
namespace {

using testing::ReadText;
using testing_listing::DumpTables;
using testing_listing::FixturePath;

// A whole listing, read from disk as the reload reads it, against the tables it must give.
// Set VANTREL_UPDATE_GOLDEN=1 to rewrite the expected file after a deliberate change.
TEST(GoldenListing, MotorProject) {
  AnalysisModel model;
  model.ListingLines.LoadFromFile(FixturePath("motor.lst"));
  model.HideList.LoadFromFile(FixturePath("motor.hide"));
  AnalyseListing(model.ListingLines, model.HideList, model.Listing);

  const std::string actual = DumpTables(model);
  const std::string expectedPath = FixturePath("motor.expected");
  if (std::getenv("VANTREL_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(expectedPath, std::ios::binary) << actual;
  }
  EXPECT_EQ(actual, ReadText(expectedPath));
}

}  // namespace
}  // namespace vantrel
