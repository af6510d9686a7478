/*
 * Compresses archive members into raw deflate data, block by block, and computes their checksums.
 * deflate_member runs through a member in order with one BlockDeflater, which is reset for each
 * block and given the data before it as a dictionary. Because no other state passes between
 * blocks, their outputs only have to be joined in order.
 */
#include "workspace/zip_deflate.hpp"

namespace loomaris::workspace {

uint64_t zip_block_count(uint64_t size) {
  // Rounds up: 131072 bytes make one block, 131073 make two. An empty member still needs one block
  // to finish its stream.
  return size == 0 ? 1 : (size + kZipBlockBytes - 1) / kZipBlockBytes;
}

uint32_t crc32_of(std::string_view data) {
  return static_cast<uint32_t>(
      crc32_z(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<z_size_t>(data.size())));
}

BlockDeflater::BlockDeflater() {
  // Negative window bits mean raw deflate without a zlib header, as ZIP requires; 15 gives the 32
  // KiB window that the dictionary fills.
  ready_ = deflateInit2(&zs_, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

BlockDeflater::~BlockDeflater() {
  if (ready_) deflateEnd(&zs_);
}

bool BlockDeflater::deflate_block(std::string_view dictionary, std::string_view block, bool last,
                                  std::string& out) {
  if (!ready_ || deflateReset(&zs_) != Z_OK) return false;
  // The end is kept, being the data nearest the block.
  if (dictionary.size() > kZipDictionaryBytes) {
    dictionary.remove_prefix(dictionary.size() - kZipDictionaryBytes);
  }
  if (!dictionary.empty() &&
      deflateSetDictionary(&zs_, reinterpret_cast<const Bytef*>(dictionary.data()),
                           static_cast<uInt>(dictionary.size())) != Z_OK) {
    return false;
  }
  const size_t start = out.size();
  // The bound of a finished stream, and room for the sync marker.
  size_t room = deflateBound(&zs_, static_cast<uLong>(block.size())) + 16;
  out.resize(start + room);
  zs_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
  zs_.avail_in = static_cast<uInt>(block.size());
  size_t produced = 0;
  for (;;) {
    // Set anew each round, since the resize below may move the buffer.
    zs_.next_out = reinterpret_cast<Bytef*>(out.data() + start + produced);
    zs_.avail_out = static_cast<uInt>(room - produced);
    const int rc = deflate(&zs_, last ? Z_FINISH : Z_SYNC_FLUSH);
    produced = room - zs_.avail_out;
    if (rc == Z_STREAM_END) break;
    // Z_BUF_ERROR only means no progress was possible with the room given; the loop goes on with
    // more.
    if (rc != Z_OK && rc != Z_BUF_ERROR) return false;
    if (!last && zs_.avail_in == 0 && zs_.avail_out > 0) break;  // flushed whole
    room *= 2;
    out.resize(start + room);
  }
  out.resize(start + produced);
  return true;
}

bool deflate_member(std::string_view data, std::string& out) {
  out.clear();
  BlockDeflater deflater;
  const uint64_t blocks = zip_block_count(data.size());
  for (uint64_t k = 0; k < blocks; ++k) {
    const size_t at = static_cast<size_t>(k * kZipBlockBytes);
    // Block 1 starts at 131072, so its dictionary starts at 98304; block 0 has none.
    const size_t dict_at = at > kZipDictionaryBytes ? at - kZipDictionaryBytes : 0;
    if (!deflater.deflate_block(data.substr(dict_at, at - dict_at), data.substr(at, kZipBlockBytes),
                                k + 1 == blocks, out)) {
      return false;
    }
  }
  return true;
}

}  // namespace loomaris::workspace
