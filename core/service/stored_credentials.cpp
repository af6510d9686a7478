/*
 * Finds the service credentials in the environment or in a private file, and strips them from text
 * that is to be shown. A read tries the environment first, then works out the file path, checks
 * the opened file and parses it. Each refusal yields empty credentials with a reason. Nothing is
 * cached, so a changed file or variable takes effect at the next read.
 */
#include "service/stored_credentials.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"
#include "text/base64.hpp"

namespace loomaris::service {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "service-credentials.json";
constexpr size_t kMaxFileBytes = 64 * 1024;

std::optional<std::string> nonempty_env(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to an empty text counts as unset, so an empty XDG_CONFIG_HOME falls through to
  // HOME.
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

CredentialsRead problem(const fs::path& file, const std::string& why) {
  return CredentialsRead{{},
                         "the service credentials file " + file.string() + " " + why +
                             " — the maker's service is called without credentials"};
}

// A member that is a text and not empty; anything else counts as absent.
std::optional<std::string> text_member(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  return it->get<std::string>();
}

CredentialsRead read_file(const fs::path& file) {
  // Opened without following a link, then judged by what was opened.
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // errno is read before any other call can change it. A missing file is the ordinary case of no
  // credentials and reports no problem; ELOOP is what O_NOFOLLOW gives when the last part of the
  // path is a link.
  if (fd < 0) {
    if (errno == ENOENT) return {};
    if (errno == ELOOP) return problem(file, "is a link; keep it as a file of its own");
    return problem(file, std::string("cannot be opened: ") + std::strerror(errno));
  }
  struct stat st {};
  std::string bytes;
  bool readable = ::fstat(fd, &st) == 0;
  // The content is read only when every check passes; the same checks are repeated after the close
  // to choose the reason. For the mode, 0640 & 077 leaves 040 and is refused, while 0600 leaves 0.
  // A size of exactly 65536 bytes is still taken.
  if (readable && S_ISREG(st.st_mode) && (st.st_mode & 077) == 0 && st.st_uid == ::geteuid() &&
      static_cast<size_t>(st.st_size) <= kMaxFileBytes) {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    // A read may return fewer bytes than asked for, so it goes on until the size from fstat is
    // reached, retrying when a signal interrupts it.
    while (done < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    // Cuts off the zero bytes left by resize if the file ended early or a read failed; the parser
    // then judges what did arrive.
    bytes.resize(done);
  }
  ::close(fd);
  if (!readable) return problem(file, "cannot be read");
  if (!S_ISREG(st.st_mode)) return problem(file, "is not a regular file");
  if (st.st_uid != ::geteuid()) return problem(file, "belongs to another user");
  if ((st.st_mode & 077) != 0) {
    return problem(file,
                   "can be read or changed by other users; make it its owner's only (chmod 600)");
  }
  if (static_cast<size_t>(st.st_size) > kMaxFileBytes) return problem(file, "is too large");
  std::optional<Json> parsed = json::try_parse_strict(bytes);
  if (!parsed || !parsed->is_object()) {
    return problem(file, "is not a JSON object with \"token\" and \"licence_key\"");
  }
  return CredentialsRead{{text_member(*parsed, "token"), text_member(*parsed, "licence_key")}, {}};
}

}  // namespace

std::optional<fs::path> credentials_file_path() {
  if (std::optional<std::string> config = nonempty_env("XDG_CONFIG_HOME")) {
    return fs::path(*config) / "loomaris" / kFileName;
  }
  if (std::optional<std::string> home = nonempty_env("HOME")) {
    return fs::path(*home) / ".config" / "loomaris" / kFileName;
  }
  return std::nullopt;
}

CredentialsRead read_service_credentials() {
  std::optional<std::string> token = nonempty_env(kTokenVariable);
  std::optional<std::string> key = nonempty_env(kLicenceKeyVariable);
  // The two sources are not mixed: with only the token variable set, a licence key in the file is
  // not used.
  if (token || key) return CredentialsRead{{token, key}, {}};
  std::optional<fs::path> file = credentials_file_path();
  if (!file) return {};
  return read_file(*file);
}

namespace {

// The forms in which a reply may repeat a credential: as it is,
// percent-encoded, escaped inside a JSON string (minimally, and with "/" as
// "\/"), and in base64 (standard, and URL-safe without padding). Longest
// first, so no form is cut short by a shorter one it contains.
std::vector<std::string> credential_forms(const std::string& value) {
  const std::string quoted = json::to_compact(Json(value));
  // Drops the quotation marks the JSON writer puts around the text, leaving the form found inside
  // a longer string.
  const std::string escaped = quoted.substr(1, quoted.size() - 2);
  std::string slashed;
  for (char c : escaped) slashed += c == '/' ? std::string("\\/") : std::string(1, c);
  const std::string base64 = text::base64_encode(value);
  std::string url_safe;
  for (char c : base64) {
    if (c == '=') continue;
    url_safe += c == '+' ? '-' : c == '/' ? '_' : c;
  }
  std::vector<std::string> forms = {value,   percent_encode(value), escaped, slashed, base64,
                                    url_safe};
  std::sort(forms.begin(), forms.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return forms;
}

}  // namespace

std::string remove_credentials(std::string text, const ServiceCredentials& credentials) {
  for (const std::optional<std::string>& value : {credentials.token, credentials.licence_key}) {
    if (!value || value->empty()) continue;
    for (const std::string& form : credential_forms(*value)) {
      // Each search starts again from at, so all occurrences are replaced in one pass from left to
      // right.
      for (size_t at = text.find(form); at != std::string::npos; at = text.find(form, at)) {
        text.replace(at, form.size(), "[removed]");
        // 9 is the length of "[removed]" and must change with it. Stepping over the marker keeps a
        // credential such as "removed" from being found inside it again without end.
        at += 9;
      }
    }
  }
  return text;
}

std::string bearer_credential(const ServiceCredentials& credentials) {
  if (credentials.token) return *credentials.token;
  if (credentials.licence_key) return *credentials.licence_key;
  return {};
}

}  // namespace loomaris::service
