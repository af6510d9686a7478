# The rfq area: what it uses, links and shows to the areas above it.
core_area(rfq USES costing flats frame lab pdf people seasons vendors
  FACE dispatch_state.hpp events.hpp local_handoff.hpp packet_pdf_rows.hpp packet_rules.hpp
       packet_view.hpp quantity_grid.hpp records.hpp routes.hpp schema.hpp
       document/packet_render.hpp)
