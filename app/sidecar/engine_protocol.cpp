/*
 * Matches calls from many threads with replies that one reader thread takes from the engine's
 * output. sidecar_call leaves a promise under a fresh id in PendingReplies, writes the request and
 * sleeps on the future; route_line takes the promise out by id and fulfils it. Whoever removes a
 * slot from the map under its mutex owns it, so a reply, a time-out and the engine's end cannot
 * both settle one call.
 */
#include "sidecar/engine_protocol.hpp"

#include <unistd.h>

#include <cerrno>

#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"
#include "text/unicode.hpp"

namespace loomaris::sidecar {

Json sidecar_gone_reply() {
  return Json{{"error", Json{{"code", "sidecar_gone"}, {"message", "the AI sidecar exited"}}}};
}

std::variant<Json, SidecarFailure> sidecar_call(SidecarState& state, const std::string& method,
                                                const Json& params,
                                                std::chrono::milliseconds timeout) {
  std::shared_ptr<EnginePipe> pipe;
  std::shared_ptr<PendingReplies> pending;
  {
    // The lock covers only the copying of the two pointers. They keep the pipe and the map alive
    // if the supervisor drops the connection during the call.
    std::lock_guard lock(state.connection_mutex);
    if (!state.connection) return SidecarFailure{"sidecar is not running"};
    pipe = state.connection->stdin_pipe;
    pending = state.connection->pending;
  }
  uint64_t id = state.next_id.fetch_add(1);
  std::future<Json> answer;
  {
    // The slot must be in place before the write, or a quick reply would find no one waiting and
    // be dropped.
    std::lock_guard lock(pending->mutex);
    std::promise<Json> slot;
    answer = slot.get_future();
    pending->waiting[id] = std::move(slot);
  }
  Json request = Json::object();
  request["id"] = id;
  request["method"] = method;
  request["params"] = params;
  std::string line = json::to_compact(request);
  line += '\n';
  if (auto error = pipe->write_all(line)) {
    std::lock_guard lock(pending->mutex);
    pending->waiting.erase(id);
    return SidecarFailure{"sidecar write failed: " + *error};
  }
  // The clock starts here, so time spent blocked in the write is not part of `timeout`.
  auto deadline = std::chrono::steady_clock::now() + timeout;
  if (answer.wait_until(deadline) == std::future_status::ready) {
    try {
      return answer.get();
    } catch (const std::future_error&) {
      // The slot was dropped without an answer: the same as a time-out.
    }
  }
  std::lock_guard lock(pending->mutex);
  // After this a late reply finds no slot and is dropped. If the reader took the slot just before,
  // the erase does nothing.
  pending->waiting.erase(id);
  return SidecarFailure{"sidecar call timed out"};
}

namespace {

void route_line(PendingReplies& pending, std::string_view line, SidecarState* state) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (!text::is_valid_utf8(line)) {
    // One unreadable line must not cut every later call off from its reply.
    if (state) state->unreadable_lines.fetch_add(1);
    return;
  }
  std::optional<Json> value = json::try_parse_strict(line);
  if (!value || !value->is_object()) return;
  auto id_member = value->find("id");
  if (id_member == value->end()) return;
  std::optional<int64_t> id = json::as_i64(*id_member);
  // A negative id would turn into a huge unsigned key: -1 would become 18446744073709551615.
  if (!id || *id < 0) return;
  std::promise<Json> slot;
  {
    std::lock_guard lock(pending.mutex);
    auto it = pending.waiting.find(static_cast<uint64_t>(*id));
    if (it == pending.waiting.end()) return;
    // Taking the slot out under the lock means a second reply with the same id finds nothing; the
    // caller is then woken without the lock held.
    slot = std::move(it->second);
    pending.waiting.erase(it);
  }
  slot.set_value(std::move(*value));
}

}  // namespace

void read_sidecar_output(std::shared_ptr<PendingReplies> pending, int fd,
                         std::shared_ptr<SidecarState> state) {
  std::string buffered;
  char chunk[8192];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Only the new bytes can hold a line end: a long line gathered over many
    // reads is not searched again from its start each time.
    size_t start = 0;
    size_t from = buffered.size();
    buffered.append(chunk, static_cast<size_t>(n));
    // With "ab" kept and "c\nde\nf" read, the search starts at 2, routes "abc" and "de", and the
    // erase at 7 leaves "f" for the next read.
    for (size_t nl = buffered.find('\n', from); nl != std::string::npos;
         nl = buffered.find('\n', start)) {
      route_line(*pending, std::string_view(buffered).substr(start, nl - start), state.get());
      start = nl + 1;
    }
    buffered.erase(0, start);
  }
  // The stream may end without a last line feed; what is left is still tried as a line.
  if (!buffered.empty()) route_line(*pending, buffered, state.get());
  ::close(fd);
}

}  // namespace loomaris::sidecar
