// Raw deflate of archive members in independent blocks. A member longer
// than one block is cut into blocks of kZipBlockBytes; each is deflated on
// its own with the 32 KiB before it as the dictionary and ended on a byte
// boundary (a sync flush), the last one finished, so the blocks put side by
// side are one ordinary deflate stream. Blocks can so be deflated on several
// threads, and the bytes are the same whichever thread deflates which block.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace loomaris::workspace {

inline constexpr size_t kZipBlockBytes = size_t{128} << 10;
inline constexpr size_t kZipDictionaryBytes = size_t{32} << 10;

// The number of blocks of a member of `size` bytes (one for an empty member).
uint64_t zip_block_count(uint64_t size);

// A raw deflate compressor at level 6, reused from block to block.
class BlockDeflater {
 public:
  BlockDeflater();
  ~BlockDeflater();
  BlockDeflater(const BlockDeflater&) = delete;
  BlockDeflater& operator=(const BlockDeflater&) = delete;

  // Appends the deflated form of `block` to `out`: `dictionary` is the data
  // of the member just before the block (up to 32 KiB, empty for the first
  // block), `last` says whether the block ends the member. False when the
  // compressor fails.
  bool deflate_block(std::string_view dictionary, std::string_view block, bool last,
                     std::string& out);

 private:
  z_stream zs_{};
  bool ready_ = false;
};

// The whole member deflated block by block into `out`; false when the
// compressor fails.
bool deflate_member(std::string_view data, std::string& out);

uint32_t crc32_of(std::string_view data);

}  // namespace loomaris::workspace
