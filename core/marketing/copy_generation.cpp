#include "marketing/copy_generation.hpp"

#include "ai/jobs.hpp"
#include "base/request_readers.hpp"
#include "json/canonical_writer.hpp"
#include "marketing/copy_take_over.hpp"
#include "marketing/copy_target.hpp"
#include "marketing/fact_pack.hpp"
#include "people/audit.hpp"
#include "people/guards.hpp"
#include "people/modules.hpp"

namespace loomaris::marketing {

std::string copy_instruction(std::string_view channel_name) {
  return "Write the " + std::string(channel_name) +
         " copy for this style launch. Use only the facts in the fact pack — never invent a "
         "fabric, composition, GSM, price or date. Where the price is \u25c6 the price is "
         "unconfirmed: do not state one. Keep within the channel's character limit when one is "
         "set. Return only the copy text.";
}

ApiReply handle_post_marketing_campaigns_copies_generate(CoreState& core,
                                                         std::string_view id_segment,
                                                         std::string_view key,
                                                         const std::optional<Json>& body) {
  const int64_t campaign_id = parse_path_id(id_segment);
  people::require_module_on(core, "marketing");
  const std::optional<int64_t> actor = actor_id_of(body);
  people::check_marketing_edit(core.db, actor);
  const CopyTarget target = load_copy_target(core.db, campaign_id, key);

  // The copy row, the job and the link go together: a refused draft leaves no
  // empty copy and queues nothing, and no job is ever left without its copy.
  db::Transaction tx(core.db);
  const MarketingCopy copy =
      copy_for_change(core.db, ensure_marketing_copy(core.db, campaign_id, target.channel.id));
  if (copy.posted()) {
    throw CoreError::conflict(
        "this copy is marked posted — generating over it would rewrite the record of what went "
        "out. Write a new copy on another channel or campaign instead");
  }
  Json facts = build_copy_fact_pack(core.db, target.campaign, target.channel);
  const std::string facts_text = json::to_compact(facts);
  const Json payload{{"campaign_id", campaign_id},
                     {"channel_key", target.channel.key},
                     {"copy_id", copy.id},
                     {"facts", std::move(facts)},
                     {"instruction", copy_instruction(target.channel.name)}};
  const int64_t job_id = ai::enqueue_job(core.db, "copy", ai::kCoreLanguage, payload);
  core.db.execute(
      "UPDATE marketing_copies SET facts_json = ?1, gen_job_id = ?2, updated_at = datetime('now') "
      "WHERE id = ?3",
      facts_text, job_id, copy.id);
  tx.commit();

  people::insert_audit_log(core.db, actor, "marketing.copy.generate",
                           Json{{"campaign_id", campaign_id},
                                {"channel_key", target.channel.key},
                                {"copy_id", copy.id},
                                {"job_id", job_id}});
  return ok_reply(copy_reply(core.db, target));
}

}  // namespace loomaris::marketing
