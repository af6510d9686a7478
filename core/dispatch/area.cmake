# The dispatch area: what it uses, links and shows to the areas above it.
core_area(dispatch USES exports frame lab people production rfq seasons service vendors
  FACE recent_outbox.hpp recipient_state.hpp routes.hpp schema.hpp)
