// The body with which a user records a vendor's quote by hand for one
// recipient of a quotation packet. Every field is optional (absent and null
// both give none); keys it does not name are skipped, so the acting user's
// `actor_id` passes unseen. Nothing is compared with anything here: negative
// amounts or a valid_until that is no date pass as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "json/record_decoder.hpp"

namespace loomaris::lab {

struct ManualQuoteInput {
  std::optional<int64_t> unit_cost_minor;
  std::optional<int64_t> total_cost_minor;
  std::optional<int64_t> lead_days;
  std::optional<std::string> valid_until;
  std::optional<std::string> note;
  // The quote's currency code and the vendor's minimum order quantity.
  std::optional<std::string> currency;
  std::optional<int64_t> moq;

  static const json::RecordDescriptor<ManualQuoteInput>& descriptor();
};

// The quote from the body object (the caller has refused a body that is no
// object); there is no array form. Throws json::DecodeError, which the handler
// answers as "invalid quote: {}".
ManualQuoteInput deserialize_manual_quote_input(const Json& object);

}  // namespace loomaris::lab
