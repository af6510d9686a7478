#include "workspace/zip_parallel.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/core_error.hpp"

namespace loomaris::workspace {

namespace {

constexpr unsigned kMaxThreads = 8;

// One member loaded and packed: the bytes that go into the archive.
struct Packed {
  ZipMemberForm form;
  std::string stored;
  std::exception_ptr error;
};

Packed pack(ZipSource& source) {
  Packed out;
  try {
    std::string data = source.load();
    check_zip_member(source.name, data.size());
    std::string deflated;
    out.form = pack_zip_member(data, deflated);
    out.stored = out.form.method == kZipStored ? std::move(data) : std::move(deflated);
  } catch (...) {
    out.error = std::current_exception();
  }
  return out;
}

void add_packed(ZipStreamWriter& zip, const std::string& name, Packed& packed) {
  if (packed.error) std::rethrow_exception(packed.error);
  zip.add(name, packed.form, packed.stored);
}

// The members handed to workers in archive order, and the packed ones
// waiting for the writer; `window` bounds how far the workers run ahead.
class PackQueue {
 public:
  PackQueue(std::vector<ZipSource>& sources, size_t window)
      : sources_(sources), done_(sources.size()), ready_(sources.size(), false), window_(window) {}

  // A worker's loop: takes the next member while the window allows.
  void work() {
    for (;;) {
      size_t i;
      {
        std::unique_lock lock(mutex_);
        can_take_.wait(
            lock, [&] { return stop_ || next_ >= sources_.size() || next_ < taken_ + window_; });
        if (stop_ || next_ >= sources_.size()) return;
        i = next_++;
      }
      Packed packed = pack(sources_[i]);
      {
        std::lock_guard lock(mutex_);
        done_[i] = std::move(packed);
        ready_[i] = true;
      }
      can_write_.notify_all();
    }
  }

  // The writer's side: waits for member i (in order) and takes it.
  Packed take(size_t i) {
    Packed out;
    {
      std::unique_lock lock(mutex_);
      can_write_.wait(lock, [&] { return ready_[i]; });
      out = std::move(done_[i]);
      taken_ = i + 1;
    }
    can_take_.notify_all();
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
  std::vector<ZipSource>& sources_;
  std::vector<Packed> done_;
  std::vector<bool> ready_;
  const size_t window_;
  std::mutex mutex_;
  std::condition_variable can_take_, can_write_;
  size_t next_ = 0, taken_ = 0;
  bool stop_ = false;
};

// Stops and joins the workers however the writer leaves.
class Workers {
 public:
  explicit Workers(PackQueue& queue) : queue_(queue) {}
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
  PackQueue& queue_;
  std::vector<std::thread> threads_;
};

}  // namespace

unsigned zip_thread_count() {
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
}

void write_zip_archive_parallel(std::vector<ZipSource> sources, int64_t unix_secs,
                                const ZipSink& sink, unsigned threads) {
  if (sources.size() > 0xFFFF) {
    throw CoreError::io("an archive cannot hold more than 65,535 files");
  }
  ZipStreamWriter zip(unix_secs, sink);
  threads = static_cast<unsigned>(std::min<size_t>(threads, sources.size()));
  if (threads > 1) {
    PackQueue queue(sources, size_t{2} * threads);
    Workers workers(queue);
    workers.start(threads);
    if (workers.size() > 0) {
      for (size_t i = 0; i < sources.size(); ++i) {
        Packed packed = queue.take(i);
        add_packed(zip, sources[i].name, packed);
      }
      zip.finish();
      return;
    }
  }
  // One thread, or none could be started: the same work on this one.
  for (ZipSource& source : sources) {
    Packed packed = pack(source);
    add_packed(zip, source.name, packed);
  }
  zip.finish();
}

}  // namespace loomaris::workspace
