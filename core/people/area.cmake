# The people area: what it uses, links and shows to the areas above it.
core_area(people USES frame LINKS PkgConfig::ARGON2
  FACE app_facts.hpp audit.hpp guards.hpp modules.hpp routes.hpp schema.hpp session.hpp user.hpp)
