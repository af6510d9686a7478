#include "workspace/file_bytes.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include "base/core_error.hpp"

namespace loomaris::workspace {

namespace fs = std::filesystem;

std::string read_file_bytes(const fs::path& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (fs::is_directory(st)) {
    throw CoreError::io("cannot read " + path.string() + ": " +
                        std::make_error_code(std::errc::is_a_directory).message());
  }
  // Opening a FIFO waits for a writer, and a device may never end.
  if (fs::exists(st) && !fs::is_regular_file(st)) {
    throw CoreError::io("cannot read " + path.string() + ": not a regular file");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw CoreError::io("cannot read " + path.string() + ": " +
                        std::error_code(errno, std::generic_category()).message());
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw CoreError::io("cannot read " + path.string());
  return bytes;
}

void write_file_replacing(const fs::path& path, std::string_view bytes) {
  fs::path temp = path;
  temp += ".writing.part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (out) out.flush();
    if (!out) {
      std::error_code ignored;
      fs::remove(temp, ignored);
      throw CoreError::io("cannot write " + path.string());
    }
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw CoreError::io("cannot write " + path.string() + ": " + ec.message());
  }
}

}  // namespace loomaris::workspace
