// loomaris-seed-packs WORKSPACE COUNT: opens (or makes) the workspace and adds
// COUNT packs with their starter content, for the browser tests at scale.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "api/open_workspace.hpp"
#include "seed_packs.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: loomaris-seed-packs WORKSPACE COUNT\n";
    return 2;
  }
  try {
    loomaris::SharedCore core(loomaris::api::open_workspace(argv[1]));
    const auto packs = loomaris::tools::seed_packs(core, std::stoll(argv[2]));
    std::cout << packs.size() << " packs\n";
  } catch (const std::exception& e) {
    std::cerr << "loomaris-seed-packs: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
