// Users put straight into a test workspace, and small reply checks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/api_reply.hpp"
#include "support/replies.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::testing {

struct NewUser {
  std::string username;
  std::string role;
  bool is_ceo = false;
  bool disabled = false;
  bool must_change = false;
  std::string password;  // empty: a placeholder hash that never verifies
};

// Inserts the row directly (no audit, no permission check); returns its id.
int64_t add_user(TestWorkspace& ws, const NewUser& user);

int64_t count_rows(TestWorkspace& ws, const std::string& sql);

// A JSON body from its text; an id as a path segment.
Json body(const std::string& text);
std::string id(int64_t value);

}  // namespace loomaris::testing
