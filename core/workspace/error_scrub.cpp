/*
 * Takes credentials out of a free text in passes whose order matters. scrub_error_text first
 * repairs the UTF-8, then strip_urls shortens the addresses, then blank_secrets replaces the
 * values of secret-looking names, and the cut to length comes last. The two scanners share
 * ends_url, which decides where an unquoted address or value stops.
 */
#include "workspace/error_scrub.hpp"

#include <array>

#include "text/unicode.hpp"
#include "workspace/file_walk.hpp"

namespace loomaris::workspace {

namespace {

constexpr std::string_view kRemoved = "[removed]";

bool is_alpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_word(char c) {
  return is_alpha(c) || (c >= '0' && c <= '9') || c == '_' || c == '-';
}
bool ends_url(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '\'' || c == '<' ||
         c == '>' || c == '`' || c == ')' || c == ']' || c == '}' || c == ',';
}

// Every "scheme://..." with its user part, query and fragment cut.
std::string strip_urls(std::string_view in) {
  std::string out;
  size_t i = 0;
  while (i < in.size()) {
    size_t mark = in.find("://", i);
    if (mark == std::string_view::npos) {
      out.append(in.substr(i));
      break;
    }
    size_t scheme = mark;
    while (scheme > i &&
           (is_alpha(in[scheme - 1]) || in[scheme - 1] == '+' || in[scheme - 1] == '.'))
      --scheme;
    out.append(in.substr(i, mark + 3 - i));
    size_t end = mark + 3;
    while (end < in.size() && !ends_url(in[end]) &&
           !(in[end] == ':' && (end + 1 == in.size() || in[end + 1] == ' '))) {
      ++end;
    }
    std::string_view rest = in.substr(mark + 3, end - (mark + 3));
    if (scheme == mark) {  // no scheme letters: not an address
      out.append(rest);
      i = end;
      continue;
    }
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    size_t at = authority.rfind('@');
    std::string_view tail = at == std::string_view::npos ? rest : rest.substr(at + 1);
    out.append(tail.substr(0, tail.find_first_of("?#")));
    i = end;
  }
  return out;
}

const std::array<std::string_view, 14> kSecretNames = {
    "token",  "access_token",  "refresh_token", "id_token", "password",
    "passwd", "secret",        "client_secret", "api_key",  "apikey",
    "key",    "authorization", "credential",    "signature"};

bool is_secret_name(std::string_view word) {
  // The whole word must match, in any case: "Token" does, "monkey" does not.
  std::string lower = text::ascii_lower(word);
  for (std::string_view s : kSecretNames) {
    if (lower == s) return true;
  }
  return false;
}

// "Bearer x", "name=value", "name: value" and "\"name\": \"value\"" with a
// secret-looking name get their value blanked.
std::string blank_secrets(const std::string& in) {
  std::string out;
  size_t i = 0;
  while (i < in.size()) {
    if (!is_word(in[i]) || (i > 0 && is_word(in[i - 1]))) {
      out.push_back(in[i++]);
      continue;
    }
    size_t w = i;
    while (w < in.size() && is_word(in[w])) ++w;
    std::string_view word(in.data() + i, w - i);
    out.append(word);
    size_t j = w;
    if (text::ascii_iequals(word, "bearer") || text::ascii_iequals(word, "basic")) {
      size_t v = j;
      while (v < in.size() && in[v] == ' ') ++v;
      // Needs at least one blank and then some text, which is taken as the token whatever it looks
      // like; the blanks shrink to one.
      if (v > j && v < in.size() && !ends_url(in[v])) {
        size_t e = v;
        while (e < in.size() && !ends_url(in[e])) ++e;
        out.append(" ");
        out.append(kRemoved);
        i = e;
        continue;
      }
    }
    if (!is_secret_name(word)) {
      i = w;
      continue;
    }
    // Separator: optional closing quote, then "=" or ":", then blanks and an optional quote.
    if (j < in.size() && in[j] == '"') out.push_back(in[j++]);
    // Without a separator the name is plain prose: "key not found" passes unchanged.
    if (j >= in.size() || (in[j] != '=' && in[j] != ':')) {
      i = j;
      continue;
    }
    out.push_back(in[j++]);
    while (j < in.size() && in[j] == ' ') out.push_back(in[j++]);
    char quote = 0;
    if (j < in.size() && (in[j] == '"' || in[j] == '\'')) quote = in[j], out.push_back(in[j++]);
    size_t e = j;
    // In a quoted value a backslash takes the next character with it, so an escaped quote does not
    // end the value; with no closing quote the value runs to the end of the text. An unquoted one
    // also stops at '&' or ';': "token=abc&x=1" becomes "token=[removed]&x=1".
    if (quote) {
      while (e < in.size() && in[e] != quote) e += in[e] == '\\' && e + 1 < in.size() ? 2 : 1;
    } else if (text::ascii_iequals(word, "authorization")) {
      while (e < in.size() && in[e] != '\n' && in[e] != '\r')
        ++e;  // "Bearer x", "Basic y": the whole line
    } else {
      while (e < in.size() && !ends_url(in[e]) && in[e] != '&' && in[e] != ';') ++e;
    }
    // An empty value gets no marker. Scanning goes on at the character that ended the value, so a
    // closing quote is copied as ordinary text.
    if (e > j) out.append(kRemoved);
    i = e;
  }
  return out;
}

}  // namespace

std::string scrub_error_text(std::string_view text, size_t max_chars) {
  std::string clean = blank_secrets(strip_urls(name_to_text(text)));
  // Cutting earlier could drop the '@' that shows a user part, and leave the password standing;
  // the marker can also be longer than what it replaces.
  return std::string(text::prefix_code_points(clean, max_chars));
}

}  // namespace loomaris::workspace
