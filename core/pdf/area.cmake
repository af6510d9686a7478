# The pdf area: the generic PDF writer (document, drawing, text and fonts,
# images, tables, the file writer). It draws no document of its own, so it
# uses nothing above imaging; the documents live with the areas they print.
core_area(pdf USES imaging LINKS ZLIB::ZLIB PkgConfig::LIBDEFLATE PkgConfig::HARFBUZZ
  FACE blocks.hpp document.hpp drawing.hpp embedded_fonts.hpp file_writer.hpp font_files.hpp
       image.hpp number_format.hpp table.hpp text_fit.hpp winansi.hpp)
