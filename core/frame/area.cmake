# The frame area: what it uses, links and shows to the areas above it.
core_area(frame FACE core_state.hpp named_files.hpp program_hold.hpp route_rows.hpp row_claims.hpp schema.hpp settings.hpp)
