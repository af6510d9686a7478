#include "workspace/zip_parallel.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "base/core_error.hpp"
#include "workspace/file_bytes.hpp"
#include "workspace/temporary_files.hpp"
#include "workspace/zip_deflate.hpp"

namespace loomaris::workspace {

namespace fs = std::filesystem;

namespace {

constexpr unsigned kMaxThreads = 8;
// A member's deflated form waits in memory up to this size, then in a file.
constexpr size_t kSpoolMemoryBytes = size_t{8} << 20;
constexpr size_t kCopyChunkBytes = size_t{1} << 20;

// One piece of work: a loaded member whole, or one block of a file member.
struct Job {
  size_t member = 0;
  uint64_t block = 0;
  uint64_t blocks = 1;
  std::shared_ptr<const ReadOnlyFile> file;  // none for a loaded member
  std::exception_ptr error;                  // the file could not be opened
};

// What a job made.
struct Done {
  std::exception_ptr error;
  ZipMemberForm form;  // a loaded member: its form and the bytes stored
  std::string stored;
  std::string deflated;  // a block: its deflated form,
  std::string raw;       // its data when it is the member's only block,
  uint32_t crc = 0;      // the CRC-32 and length of its data
  uint64_t length = 0;
  bool deflate_failed = false;
};

// Cuts the members into jobs in archive order. A file is opened here, so that
// the number of its blocks is known; a failure to open it is its job's error.
class Planner {
 public:
  explicit Planner(std::vector<ZipSource>& sources) : sources_(sources) {}

  // The member the next job belongs to.
  size_t member() const { return member_; }

  std::optional<Job> next() {
    if (member_ >= sources_.size()) return std::nullopt;
    Job job;
    job.member = member_;
    const ZipSource& source = sources_[member_];
    if (block_ == 0) {
      file_.reset();
      blocks_ = 1;
      if (!source.load) {
        try {
          file_ = std::make_shared<const ReadOnlyFile>(source.file);
          check_zip_member(source.name, file_->size());
          blocks_ = zip_block_count(file_->size());
        } catch (...) {
          job.error = std::current_exception();
          file_.reset();
        }
      }
    }
    job.block = block_;
    job.blocks = blocks_;
    job.file = file_;
    if (++block_ >= blocks_) {
      ++member_;
      block_ = 0;
      file_.reset();
    }
    return job;
  }

 private:
  std::vector<ZipSource>& sources_;
  size_t member_ = 0;
  uint64_t block_ = 0;
  uint64_t blocks_ = 1;
  std::shared_ptr<const ReadOnlyFile> file_;
};

Done run(const Job& job, const ZipSource& source, BlockDeflater& deflater, std::string& buffer) {
  Done out;
  try {
    if (job.error) std::rethrow_exception(job.error);
    if (!job.file) {
      std::string data = source.load();
      check_zip_member(source.name, data.size());
      std::string deflated;
      out.form = pack_zip_member(data, deflated);
      out.stored = out.form.method == kZipStored ? std::move(data) : std::move(deflated);
      return out;
    }
    // The block, and the data before it that its back-references may reach.
    const uint64_t at = job.block * kZipBlockBytes;
    const size_t length =
        static_cast<size_t>(std::min<uint64_t>(kZipBlockBytes, job.file->size() - at));
    const size_t before = static_cast<size_t>(std::min<uint64_t>(kZipDictionaryBytes, at));
    buffer.resize(before + length);
    job.file->read_exactly(at - before, before + length, buffer.data());
    const std::string_view read(buffer);
    const std::string_view block = read.substr(before);
    out.length = length;
    out.crc = crc32_of(block);
    out.deflate_failed = !deflater.deflate_block(read.substr(0, before), block,
                                                 job.block + 1 == job.blocks, out.deflated);
    if (job.blocks == 1) out.raw.assign(block);
  } catch (...) {
    out.error = std::current_exception();
  }
  return out;
}

// A member's deflated form until its sizes can be written: in memory, and
// past kSpoolMemoryBytes in a file of the spill folder (when there is one),
// unlinked as soon as it is open so that nothing of it outlives the writer.
class Spool {
 public:
  Spool(fs::path folder, std::string_view program)
      : folder_(std::move(folder)), program_(program) {}
  ~Spool() { clear(); }
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  uint64_t size() const { return size_; }

  void append(std::string_view bytes) {
    size_ += bytes.size();
    if (fd_ < 0 && (folder_.empty() || memory_.size() + bytes.size() <= kSpoolMemoryBytes)) {
      memory_ += bytes;
      return;
    }
    if (fd_ < 0) open_file();
    write_all(fd_, bytes, folder_);
  }

  // Hands the whole content to `put`, front to back.
  template <typename Put>
  void replay(Put&& put) {
    if (fd_ < 0) {
      put(std::string_view(memory_));
      return;
    }
    std::string chunk;
    for (uint64_t at = 0; at < size_;) {
      chunk.resize(static_cast<size_t>(std::min<uint64_t>(kCopyChunkBytes, size_ - at)));
      const ssize_t n = ::pread(fd_, chunk.data(), chunk.size(), static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw CoreError::io("cannot read back the archive's spilled member");
      put(std::string_view(chunk.data(), static_cast<size_t>(n)));
      at += static_cast<uint64_t>(n);
    }
  }

  void clear() {
    memory_.clear();
    size_ = 0;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  void open_file() {
    const fs::path path = temporary_path(folder_, TemporaryKind::SpilledMember, program_);
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      throw CoreError::io("cannot write " + path.string() + ": " +
                          std::error_code(errno, std::generic_category()).message());
    }
    ::unlink(path.c_str());
    write_all(fd_, memory_, folder_);
    memory_.clear();
  }

  fs::path folder_;
  std::string program_;
  std::string memory_;
  uint64_t size_ = 0;
  int fd_ = -1;
};

// Puts the jobs' results into the archive in order: a loaded member at once,
// a file member when its last block is in.
class MemberWriter {
 public:
  MemberWriter(ZipStreamWriter& zip, const std::vector<ZipSource>& sources, fs::path spill,
               std::string_view spill_program)
      : zip_(zip), sources_(sources), spool_(std::move(spill), spill_program) {}

  void put(const Job& job, Done& done) {
    if (done.error) std::rethrow_exception(done.error);
    const std::string& name = sources_[job.member].name;
    if (!job.file) {
      zip_.add(name, done.form, done.stored);
      return;
    }
    if (job.block == 0) {
      crc_ = 0;
      length_ = 0;
      deflatable_ = true;
      spool_.clear();
    }
    crc_ = static_cast<uint32_t>(crc32_combine(crc_, done.crc, static_cast<z_off_t>(done.length)));
    length_ += done.length;
    // Deflated only when strictly shorter than the data: past that length
    // the deflated form is of no use and is not kept.
    if (done.deflate_failed || spool_.size() + done.deflated.size() >= job.file->size()) {
      deflatable_ = false;
      spool_.clear();
    }
    if (deflatable_) spool_.append(done.deflated);
    if (job.block + 1 < job.blocks) return;

    ZipMemberForm form;
    form.size = length_;
    if (length_ == 0) {
      zip_.add(name, form, {});
      return;
    }
    form.crc = crc_;
    if (deflatable_) {
      form.method = kZipDeflated;
      zip_.begin(name, form, spool_.size());
      spool_.replay([this](std::string_view bytes) { zip_.write_data(bytes); });
      spool_.clear();
      return;
    }
    form.method = kZipStored;
    if (job.blocks == 1) {
      zip_.add(name, form, done.raw);
      return;
    }
    copy_stored(name, *job.file, form);
  }

 private:
  // The data itself, read again; it must be what the CRC-32 was taken of.
  void copy_stored(const std::string& name, const ReadOnlyFile& file, const ZipMemberForm& form) {
    zip_.begin(name, form, form.size);
    std::string chunk;
    uint32_t crc = 0;
    for (uint64_t at = 0; at < form.size;) {
      chunk.resize(static_cast<size_t>(std::min<uint64_t>(kCopyChunkBytes, form.size - at)));
      file.read_exactly(at, chunk.size(), chunk.data());
      crc = static_cast<uint32_t>(crc32_z(crc, reinterpret_cast<const Bytef*>(chunk.data()),
                                          static_cast<z_size_t>(chunk.size())));
      zip_.write_data(chunk);
      at += chunk.size();
    }
    if (crc != form.crc) {
      throw CoreError::io("cannot read " + file.path().string() + ": it changed while read");
    }
  }

  ZipStreamWriter& zip_;
  const std::vector<ZipSource>& sources_;
  Spool spool_;
  uint32_t crc_ = 0;
  uint64_t length_ = 0;
  bool deflatable_ = true;
};

struct Slot {
  Job job;
  Done done;
};

// The jobs handed to workers in archive order, and the finished ones waiting
// for the writer. The workers run ahead of it by at most 2 × threads members
// and 8 × threads jobs: blocks take uneven times on a busy machine, and the
// writer waits for them in order.
class JobQueue {
 public:
  JobQueue(Planner& planner, const std::vector<ZipSource>& sources, unsigned threads)
      : planner_(planner),
        sources_(sources),
        slots_(size_t{8} * threads),
        ready_(slots_.size(), false),
        member_window_(size_t{2} * threads) {}

  // A worker's loop: takes the next job while the window allows. Each change
  // wakes one thread only, which wakes the next while there is more to take:
  // with many small members, waking every worker at every step costs more
  // than the members themselves.
  void work() {
    BlockDeflater deflater;
    std::string buffer;
    auto can_take = [&] {
      return stop_ || planned_ ||
             (next_ < taken_ + slots_.size() && planner_.member() < writing_ + 1 + member_window_);
    };
    for (;;) {
      Job job;
      size_t seq;
      bool more = false;
      {
        std::unique_lock lock(mutex_);
        can_take_.wait(lock, can_take);
        if (stop_ || planned_) return;
        std::optional<Job> planned = planner_.next();
        if (!planned) {
          planned_ = true;
          lock.unlock();
          can_write_.notify_all();
          can_take_.notify_all();
          return;
        }
        job = std::move(*planned);
        seq = next_++;
        more = can_take();
      }
      if (more) can_take_.notify_one();
      Done done = run(job, sources_[job.member], deflater, buffer);
      bool awaited = false;
      {
        std::lock_guard lock(mutex_);
        slots_[seq % slots_.size()] = Slot{std::move(job), std::move(done)};
        ready_[seq % slots_.size()] = true;
        awaited = seq == taken_;  // the job the writer waits for
      }
      if (awaited) can_write_.notify_one();
    }
  }

  // The writer's side: waits for job `seq` (in order) and takes it; none
  // once every job has been taken.
  std::optional<Slot> take(size_t seq) {
    std::optional<Slot> out;
    {
      std::unique_lock lock(mutex_);
      const size_t at = seq % slots_.size();
      can_write_.wait(lock, [&] { return ready_[at] || (planned_ && seq >= next_); });
      if (!ready_[at]) return std::nullopt;
      out = std::move(slots_[at]);
      ready_[at] = false;
      taken_ = seq + 1;
      writing_ = out->job.member;
    }
    can_take_.notify_one();
    return out;
  }

  void stop() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    can_take_.notify_all();
  }

 private:
  Planner& planner_;
  const std::vector<ZipSource>& sources_;
  std::vector<Slot> slots_;
  std::vector<bool> ready_;
  std::mutex mutex_;
  std::condition_variable can_take_, can_write_;
  const size_t member_window_;
  size_t next_ = 0, taken_ = 0;  // jobs
  size_t writing_ = 0;           // the member of the last job taken
  bool planned_ = false, stop_ = false;
};

// Stops and joins the workers however the writer leaves.
class Workers {
 public:
  explicit Workers(JobQueue& queue) : queue_(queue) {}
  ~Workers() {
    queue_.stop();
    for (std::thread& t : threads_) t.join();
  }
  // Starts up to `count` workers; fewer when the system refuses more.
  void start(unsigned count) {
    for (unsigned n = 0; n < count; ++n) {
      try {
        threads_.emplace_back([this] { queue_.work(); });
      } catch (const std::system_error&) {
        break;
      }
    }
  }
  size_t size() const { return threads_.size(); }

 private:
  JobQueue& queue_;
  std::vector<std::thread> threads_;
};

}  // namespace

unsigned zip_thread_count() {
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
}

void write_zip_archive_parallel(std::vector<ZipSource> sources, int64_t unix_secs,
                                const ZipSink& sink, unsigned threads, const fs::path& spill_folder,
                                std::string_view spill_program) {
  ZipStreamWriter zip(unix_secs, sink);
  MemberWriter writer(zip, sources, spill_folder, spill_program);
  Planner planner(sources);
  if (threads > 1 && !sources.empty()) {
    JobQueue queue(planner, sources, threads);
    Workers workers(queue);
    workers.start(threads);
    if (workers.size() > 0) {
      for (size_t seq = 0;; ++seq) {
        std::optional<Slot> slot = queue.take(seq);
        if (!slot) break;
        writer.put(slot->job, slot->done);
      }
      zip.finish();
      return;
    }
  }
  // One thread, or none could be started: the same work on this one.
  BlockDeflater deflater;
  std::string buffer;
  while (std::optional<Job> job = planner.next()) {
    Done done = run(*job, sources[job->member], deflater, buffer);
    writer.put(*job, done);
  }
  zip.finish();
}

}  // namespace loomaris::workspace
