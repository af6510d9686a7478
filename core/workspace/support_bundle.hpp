// The support bundle: one ZIP file with a report on the installation and the
// workspace's recent activity, and no business records.
#pragma once

#include <filesystem>
#include <string>

#include "base/json_value.hpp"
#include "db/sqlite.hpp"

namespace loomaris::workspace {

// Writes support/Loomaris-Support-{stamp}.zip and answers the SupportBundleResult.
// Throws CoreError (sql, json, io).
Json create_support_bundle(db::Connection& db, const std::filesystem::path& workspace,
                           const std::string& app_version, const Json& model_status);

// The last 25 jobs and outbox rows, newest first, their errors scrubbed.
Json recent_jobs_json(db::Connection& db);
Json recent_outbox_json(db::Connection& db);

}  // namespace loomaris::workspace
