#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "generated/app_version.hpp"
#include "json/strict_reader.hpp"

namespace loomaris {
namespace {

// The program and the interface speak of one version: the build writes it
// into both from the project's version.
TEST(AppVersion, TheInterfacePackageCarriesTheProgramsVersion) {
  std::ifstream in(std::string(LOOMARIS_SOURCE_DIR) + "/ui/package.json");
  ASSERT_TRUE(in) << "ui/package.json is missing";
  std::stringstream text;
  text << in.rdbuf();
  Json package = json::parse_strict(text.str());
  EXPECT_EQ(package.at("version").get<std::string>(), std::string(kAppVersion));
}

}  // namespace
}  // namespace loomaris
