# The lab area: what it uses, links and shows to the areas above it.
core_area(lab USES ai flats frame pdf people seasons vendors
  FACE bom_line_links.hpp frozen_readers.hpp garment_class.hpp job_output_assets.hpp
       main_fabric.hpp manual_quote_input.hpp pack_records.hpp packs.hpp readiness.hpp
       revisions.hpp routes.hpp schema.hpp season_archive_packs.hpp section_records.hpp
       section_rows.hpp sign_off_counts.hpp sign_offs.hpp size_value_maps.hpp
       version_content.hpp version_rows.hpp views/header_views.hpp views/section_views.hpp
       views/snapshot_view.hpp document/column_flow.hpp document/furniture.hpp
       document/pack_labels.hpp document/page_text.hpp document/render.hpp
       document/render_input.hpp document/sections.hpp)
