# The pdf area: what it uses, links and shows to the areas above it.
core_area(pdf USES flats imaging lab LINKS ZLIB::ZLIB PkgConfig::LIBDEFLATE PkgConfig::HARFBUZZ
  FACE blocks.hpp document.hpp drawing.hpp embedded_fonts.hpp file_writer.hpp font_files.hpp
       image.hpp number_format.hpp render_input.hpp rfq/packet_render.hpp table.hpp
       techpack/render.hpp winansi.hpp)
