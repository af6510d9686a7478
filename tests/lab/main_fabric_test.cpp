// The main fabric group of a bill of materials: the exact two words, ASCII
// letters of either case, nothing trimmed.
#include <gtest/gtest.h>

#include "lab/main_fabric.hpp"

namespace loomaris::lab {
namespace {

TEST(IsMainFabricText, ExactWordsInEitherCase) {
  EXPECT_TRUE(is_main_fabric_group("main fabric"));
  EXPECT_TRUE(is_main_fabric_group("Main Fabric"));
  EXPECT_TRUE(is_main_fabric_group("MAIN FABRIC"));
  EXPECT_FALSE(is_main_fabric_group("main fabric 2"));
  EXPECT_FALSE(is_main_fabric_group(" main fabric"));
  EXPECT_FALSE(is_main_fabric_group("main-fabric"));
}

}  // namespace
}  // namespace loomaris::lab
