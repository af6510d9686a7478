// Helpers of the PDF suite: fixture and golden files, PNG files built chunk by
// chunk, and the outside tools (qpdf, poppler) run on written documents.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/workspace_fixture.hpp"

namespace loomaris::pdf::test {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Writes a drawn document into `dir`, or into the folder LOOMARIS_KEEP_PDF
// names, where the files stay to be looked at page by page.
inline std::filesystem::path write_kept_pdf(const std::filesystem::path& dir,
                                            const std::string& name, const std::string& bytes) {
  const char* keep = std::getenv("LOOMARIS_KEEP_PDF");
  std::filesystem::path folder = keep ? std::filesystem::path(keep) : dir;
  std::filesystem::create_directories(folder);
  std::filesystem::path path = folder / name;
  write_file(path, bytes);
  return path;
}

inline std::filesystem::path source_path(const std::string& relative) {
  return std::filesystem::path(LOOMARIS_SOURCE_DIR) / relative;
}

inline std::string fixture(const std::string& name) {
  return read_file(source_path("tests/fixtures/pdf/" + name));
}

inline std::string golden(const std::string& name) {
  return read_file(source_path("tests/pdf/golden/" + name));
}

// Output and exit status of a shell command, its error stream folded in.
struct ToolRun {
  int status = -1;
  std::string out;
};

inline ToolRun run_tool(const std::string& command) {
  ToolRun run;
  run.out = loomaris::testing::run_command(command + " 2>&1", &run.status);
  return run;
}

inline std::string quoted(const std::filesystem::path& path) {
  return loomaris::testing::shell_quote(path.string());
}

inline size_t count_of(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

// The decoded data of one stream object, as qpdf inflates it.
inline std::string qpdf_stream_data(const std::filesystem::path& pdf, int object) {
  return loomaris::testing::run_command("qpdf --show-object=" + std::to_string(object) +
                                        " --filtered-stream-data " + quoted(pdf));
}

// A PNG file built from its parts: IHDR, optional chunks before the data (a
// palette, transparency), the scanlines (each with its filter byte) deflated
// into one IDAT, and IEND.
struct PngParts {
  uint32_t width = 1;
  uint32_t height = 1;
  int bit_depth = 8;
  int colour_type = 2;
  int interlace = 0;
  std::vector<std::pair<std::string, std::string>> chunks_before_data;
  std::string scanlines;
};

inline void put_be32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

inline std::string png_chunk(const std::string& type, const std::string& data) {
  std::string out;
  put_be32(out, static_cast<uint32_t>(data.size()));
  std::string body = type + data;
  out += body;
  put_be32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                            static_cast<uInt>(body.size()))));
  return out;
}

inline std::string zlib_compress(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 9);
  out.resize(size);
  return out;
}

inline std::string build_png(const PngParts& parts) {
  std::string ihdr;
  put_be32(ihdr, parts.width);
  put_be32(ihdr, parts.height);
  ihdr.push_back(static_cast<char>(parts.bit_depth));
  ihdr.push_back(static_cast<char>(parts.colour_type));
  ihdr.push_back(0);
  ihdr.push_back(0);
  ihdr.push_back(static_cast<char>(parts.interlace));
  std::string out = "\x89PNG\r\n\x1a\n";
  out += png_chunk("IHDR", ihdr);
  for (const auto& [type, data] : parts.chunks_before_data) out += png_chunk(type, data);
  out += png_chunk("IDAT", zlib_compress(parts.scanlines));
  out += png_chunk("IEND", "");
  return out;
}

// Rows of raw samples, each given the filter byte 0.
inline std::string unfiltered_rows(const std::vector<std::string>& rows) {
  std::string out;
  for (const auto& row : rows) {
    out.push_back('\0');
    out += row;
  }
  return out;
}

inline std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

}  // namespace loomaris::pdf::test
