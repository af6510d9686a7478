// The records of the maker's service as they are read from its answers and
// written back, and the six dispatch calls as they go out.
#include <gtest/gtest.h>

#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"
#include "service/dispatch_endpoints.hpp"
#include "service/service_json.hpp"
#include "service/wire_records.hpp"
#include "support/scripted_transport.hpp"

namespace loomaris::service {
namespace {

using loomaris::testing::ScriptedTransport;

// Holds the six members a job is read from when nothing else is sent. The text must end in its
// closing brace, because job_with cuts off the last character to add to it.
const char* const kBareJob =
    R"({"id":7,"kind":"sample","status":"Sent","vendor_application_id":31,)"
    R"("created_at":"2026-01-02 10:00:00","updated_at":"2026-01-03 11:00:00"})";

// A job with one member replaced (or added) by `member`, written as JSON text.
std::string job_with(const std::string& member) {
  // The new member is only appended, so one that kBareJob already has appears twice in the text.
  // The strict reader refuses that, and the faults test uses it: adding "id":7 gives a duplicate
  // member name.
  std::string job = kBareJob;
  job.pop_back();
  return job + "," + member + "}";
}

// Runs a body through the same reading as a real answer of the service. With the default status of
// 200 the body is judged as a success record; another status lets a test reach the error and
// no-content rules.
template <typename R>
ServiceResult<R> read_text(const std::string& body, uint16_t status = 200) {
  return read_service_answer<R>(ServiceReply{status, body});
}

// Gives the message of a failed read for the caller to search. It also expects the kind to be
// Protocol, so the checks built on it cover the kind as well as the words.
template <typename R>
std::string failure_of(const std::string& body) {
  ServiceResult<R> result = read_text<R>(body);
  // Returned instead of letting std::get throw, so a body that was wrongly accepted fails the
  // caller's own comparison.
  if (!std::holds_alternative<ServiceError>(result)) return "read fine";
  const ServiceError& e = std::get<ServiceError>(result);
  EXPECT_EQ(e.kind, ServiceError::Kind::Protocol) << e.message;
  return e.message;
}

TEST(ServiceRecords, BareJobTakesItsDefaultsAndWritesThemBack) {
  ServiceResult<CreateBody> read =
      read_text<CreateBody>(std::string(R"({"job":)") + kBareJob + "}");
  ASSERT_TRUE(std::holds_alternative<CreateBody>(read));
  const CreateBody& body = std::get<CreateBody>(read);
  EXPECT_FALSE(body.deduplicated);
  EXPECT_EQ(body.job.id, 7);
  EXPECT_EQ(body.job.ref, "");
  // Details that were not sent are held as JSON null, not as an empty object, and go out as null
  // again below.
  EXPECT_TRUE(body.job.details.is_null());
  EXPECT_FALSE(body.job.has_pack_file);
  EXPECT_FALSE(body.job.client_ref || body.job.pack_file || body.job.quote);
  // The written form is fuller than what was read: six members came in and fifteen go out, sorted
  // by name. Text defaults to "", the flag to false, and the optional records to null, so a reader
  // of this output finds every key present.
  EXPECT_EQ(json::to_compact(service_job_json(body.job)),
            R"({"client_ref":null,"created_at":"2026-01-02 10:00:00","customer_brand_name":"",)"
            R"("details":null,"has_pack_file":false,"id":7,"kind":"sample","pack_file":null,)"
            R"("quote":null,"ref":"","status":"Sent","updated_at":"2026-01-03 11:00:00",)"
            R"("vendor_application_id":31,"vendor_business_name":"","vendor_type":""})");
}

// Members the records do not know must not fail the read, at whichever level they stand: "later"
// in the job, "extra" in the pack file, "unknown" in the quote. The last two are gone when the
// records are written back.
TEST(ServiceRecords, FullJobRoundTrips) {
  std::string job = job_with(
      R"("ref":"RFQ-1","details":{"a":[1,2]},"client_ref":"RFQ-1-4","has_pack_file":true,)"
      R"("pack_file":{"sha256":"ab","bytes":12,"extra":1},"customer_brand_name":"Kantha",)"
      R"("quote":{"unit_cost_minor":4500,"note":"ok","unknown":[null]},"later":{"x":null})");
  ServiceResult<ListBody> read = read_text<ListBody>(R"({"jobs":[)" + job + "]}");
  ASSERT_TRUE(std::holds_alternative<ListBody>(read));
  // A reference into the result, so `read` has to outlive it.
  const ServiceJob& j = std::get<ListBody>(read).jobs.at(0);
  Json written = service_job_json(j);
  // Details are free-form and come back whole, unlike the pack file and the quote, which are
  // rebuilt from the fields they know.
  EXPECT_EQ(written["details"], Json::parse(R"({"a":[1,2]})"));
  EXPECT_EQ(written["pack_file"], Json::parse(R"({"bytes":12,"sha256":"ab"})"));
  // Only the cost and the note were sent; the four other known fields are written as null, and the
  // unknown one is dropped.
  EXPECT_EQ(json::to_compact(written["quote"]),
            R"({"currency":null,"lead_days":null,"moq":null,"note":"ok","quoted_at":null,)"
            R"("unit_cost_minor":4500})");
  EXPECT_EQ(written["client_ref"], "RFQ-1-4");
  EXPECT_EQ(written["customer_brand_name"], "Kantha");
}

// Null counts as absent only for members that are optional in the record. Having a default is not
// enough: "ref" and "has_pack_file" may be left out, yet the faults test shows that null is
// refused for both.
TEST(ServiceRecords, AbsentAndNullOptionalsMeanNone) {
  struct Case {
    const char* member;
  } cases[] = {{R"("quote":null)"}, {R"("pack_file":null)"}, {R"("client_ref":null)"}};
  for (const Case& c : cases) {
    ServiceResult<CreateBody> read = read_text<CreateBody>(R"({"job":)" + job_with(c.member) + "}");
    ASSERT_TRUE(std::holds_alternative<CreateBody>(read)) << c.member;
    const ServiceJob& j = std::get<CreateBody>(read).job;
    EXPECT_FALSE(j.quote || j.pack_file || j.client_ref) << c.member;
  }
  // The acknowledgement needs a pack_file object but nothing inside it, so {} reads. A null there
  // is a fault, although the job's own pack_file may be null.
  ServiceResult<PackFileAck> ack =
      read_text<PackFileAck>(std::string(R"({"job":)") + kBareJob + R"(,"pack_file":{}})");
  ASSERT_TRUE(std::holds_alternative<PackFileAck>(ack));
  EXPECT_FALSE(std::get<PackFileAck>(ack).deduplicated);
  // Two ways of having no value in one vendor: a null sample_cost becomes an empty optional, and a
  // city that was not sent becomes an empty text.
  ServiceResult<VendorDirectory> dir = read_text<VendorDirectory>(
      R"({"vendors":[{"id":1,"type":"factory","business_name":"A","sample_cost":null}]})");
  ASSERT_TRUE(std::holds_alternative<VendorDirectory>(dir));
  EXPECT_FALSE(std::get<VendorDirectory>(dir).vendors.at(0).sample_cost);
  EXPECT_EQ(std::get<VendorDirectory>(dir).vendors.at(0).city, "");
}

// Every fault fails the whole answer, naming what was wrong.
TEST(ServiceRecords, FaultsFailTheWholeAnswer) {
  std::string bare = kBareJob;
  // Numbers are neither rounded, converted nor wrapped: 1.5 and "12" are refused as integers, and
  // so is 9223372036854775808, which is one more than the largest signed 64-bit value,
  // 9223372036854775807.
  struct Case {
    std::string what;
    std::string failure;  // the description's telling part
  } job_cases[] = {
      {job_with(R"("ref":null)"), "invalid type: null, expected a string"},
      {job_with(R"("has_pack_file":null)"), "invalid type: null, expected a boolean"},
      {job_with(R"("id":7)"), "duplicate member name \"id\""},
      {job_with(R"("quote":{"note":"x"})"), "missing field `unit_cost_minor`"},
      {job_with(R"("quote":{"unit_cost_minor":1.5})"), "expected i64"},
      {job_with(R"("pack_file":{"bytes":"12"})"), "expected i64"},
      {R"({"id":9223372036854775808,"kind":"k","status":"s","vendor_application_id":1,)"
       R"("created_at":"","updated_at":""})",
       "expected i64"},
      {R"({"id":1,"kind":"k","status":null,"vendor_application_id":1,"created_at":"",)"
       R"("updated_at":""})",
       "invalid type: null, expected a string"},
      {R"({"id":1,"kind":"k","status":"s","created_at":"","updated_at":""})",
       "missing field `vendor_application_id`"},
  };
  for (const Case& c : job_cases) {
    // The faulty job stands second, behind a good one, so a reader that kept the jobs it had
    // managed to read would be caught here.
    std::string message = failure_of<ListBody>(R"({"jobs":[)" + bare + "," + c.what + "]}");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The telling part is looked for anywhere after it, so the rest of the description may
    // change freely.
    EXPECT_EQ(message.rfind("unparseable success body: ", 0), 0u) << message;
    EXPECT_NE(message.find(c.failure), std::string::npos) << c.what << " gave " << message;
  }
  // The flag has a default but the job has none, so the flag alone is not an answer.
  EXPECT_NE(failure_of<CreateBody>(R"({"deduplicated":true})").find("missing field `job`"),
            std::string::npos);
  EXPECT_NE(failure_of<PackFileAck>(std::string(R"({"job":)") + kBareJob + R"(,"pack_file":null})")
                .find("invalid type: null"),
            std::string::npos);
  // A null list is a fault and is not taken as an empty one.
  EXPECT_NE(
      failure_of<ServiceJobThread>(std::string(R"({"job":)") + kBareJob + R"(,"messages":null})")
          .find("expected a sequence"),
      std::string::npos);
  // The sample cost may be null, but when it is given it must be a whole number.
  EXPECT_NE(failure_of<VendorDirectory>(
                R"({"vendors":[{"id":1,"type":"f","business_name":"A","sample_cost":2.5}]})")
                .find("expected i64"),
            std::string::npos);
  EXPECT_NE(failure_of<VendorDirectory>(R"({"vendors":[{"id":1,"type":"f"}]})")
                .find("missing field `business_name`"),
            std::string::npos);
  // The record itself is complete; the text after its closing brace is what fails it. From
  // position 0 the search gives either 0 or npos, so this too checks the prefix.
  EXPECT_NE(failure_of<MessageBody>(R"({"message":{"id":1,"job_id":2,"sender":"vendor",)"
                                    R"("body":"hi","created_at":"x"}} trailing)")
                .rfind("unparseable success body: ", 0),
            std::string::npos);
  // An empty body under status 200 is a parse failure, not an empty list.
  EXPECT_EQ(failure_of<ListBody>("").rfind("unparseable success body: ", 0), 0u);
  // 204 goes through the success rule and has no record to give.
  EXPECT_EQ(std::get<ServiceError>(read_text<ListBody>("", 204)).kind,
            ServiceError::Kind::Protocol);
}

TEST(ServiceRecords, ErrorStatusesAndTransportFailuresPassThrough) {
  // With a 404 the body is read as an error and not as a list, so it keeps the service's code and
  // is not reported as an unparseable success body.
  ServiceResult<ListBody> api =
      read_text<ListBody>(R"({"error":"vendor_not_found","message":"gone"})", 404);
  const ServiceError& e = std::get<ServiceError>(api);
  EXPECT_EQ(e.kind, ServiceError::Kind::Api);
  EXPECT_EQ(e.status, 404);
  EXPECT_EQ(e.code, "vendor_not_found");
  // There is no answer to parse here, so the error has to come out with its own message and
  // without the prefix for unreadable bodies.
  ServiceResult<ListBody> down =
      read_service_answer<ListBody>(ServiceError::unreachable("connection refused"));
  EXPECT_EQ(std::get<ServiceError>(down).message, "connection refused");
}

TEST(ServiceRecords, NewestVendorMessage) {
  auto message = [](int64_t id, const char* sender) {
    return ServiceMessage{id, 1, sender, "b", "t"};
  };
  EXPECT_EQ(max_vendor_message_id({}), std::nullopt);
  // The sender must match exactly: "Vendor" with a capital does not count, so a thread without any
  // "vendor" message gives nothing rather than 0.
  EXPECT_EQ(max_vendor_message_id({message(4, "label"), message(9, "Vendor")}), std::nullopt);
  // Newest means the highest id, not the last place. Of the vendor's 3, 5 and 2 the answer is 5;
  // the label's 8 is higher but is passed over.
  EXPECT_EQ(max_vendor_message_id({message(3, "vendor"), message(8, "label"), message(5, "vendor"),
                                   message(2, "vendor")}),
            5);
}

// ---- the calls ----

const Json kJob = Json::parse(kBareJob);

// The context shares the transport with the test: a test queues the answers on it before making
// the calls and afterwards reads the recorded requests from it.
class DispatchCalls : public ::testing::Test {
 protected:
  // Must stay declared before the context, since members are initialised in the order of
  // declaration and the context takes this pointer.
  std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>();
  ServiceContext context{transport, "https://svc.example"};
  ServiceCredentials none;
  // The values hold a space, a slash, an equals sign and a plus, which must be encoded in a URL
  // but not in a JSON body.
  ServiceCredentials both{std::string("t k"), std::string("k/=+")};
};

TEST_F(DispatchCalls, CreateSendsCredentialsAndTheJob) {
  transport->answer_json(201, {{"job", kJob}, {"deduplicated", true}});
  auto created = create_service_job(context, both,
                                    {12, "bulk", "RFQ-3", "RFQ-3-9", Json{{"packet_no", "RFQ-3"}}});
  ASSERT_TRUE(std::holds_alternative<CreateBody>(created));
  EXPECT_TRUE(std::get<CreateBody>(created).deduplicated);
  auto sent = transport->requests().at(0);
  EXPECT_EQ(sent.url, "https://svc.example/api/licence/jobs");
  // The credentials travel inside the body next to the job, exactly as given: "t k" and "k/=+" are
  // not percent-encoded here.
  EXPECT_EQ(json::to_compact(sent.body),
            R"({"client_ref":"RFQ-3-9","details":{"packet_no":"RFQ-3"},"kind":"bulk",)"
            R"("licence_key":"k/=+","ref":"RFQ-3","token":"t k","vendor_id":12})");
}

// Only the requests are checked, so the results are discarded. The answers are queued in the order
// of the calls: two lists, two threads, then the pack file's acknowledgement.
TEST_F(DispatchCalls, UrlsCarryTheQueryAndAnEncodedJobId) {
  Json thread = {{"job", kJob}, {"messages", Json::array()}};
  transport->answer_json(200, {{"jobs", Json::array()}});
  transport->answer_json(200, {{"jobs", Json::array()}});
  transport->answer_json(200, thread);
  transport->answer_json(200, thread);
  transport->answer_json(200, {{"job", kJob}, {"pack_file", Json::object()}});
  (void)list_service_jobs(context, none);
  (void)list_service_jobs(context, both);
  (void)get_service_job_thread(context, none, "7");
  (void)get_service_job_thread(context, both, "7/../x?y");
  (void)upload_pack_file(context, none, "7", "%PDF-1.7");
  auto sent = transport->requests();
  ASSERT_EQ(sent.size(), 5u);
  // Without credentials the question mark remains with nothing behind it.
  EXPECT_EQ(sent[0].url, "https://svc.example/api/licence/jobs?");
  // The space becomes %20, not a plus, and a real plus becomes %2B, so the two cannot be confused
  // on the other side.
  EXPECT_EQ(sent[1].url, "https://svc.example/api/licence/jobs?token=t%20k&licence_key=k%2F%3D%2B");
  EXPECT_EQ(sent[2].url, "https://svc.example/api/licence/jobs/7?");
  // The job id is encoded as one path segment. Its slashes turn into %2F and its question mark
  // into %3F, so an odd id can neither climb to another path nor start the query early; the dots
  // stay as they are.
  EXPECT_EQ(
      sent[3].url,
      "https://svc.example/api/licence/jobs/7%2F..%2Fx%3Fy?token=t%20k&licence_key=k%2F%3D%2B");
  EXPECT_EQ(sent[4].url, "https://svc.example/api/licence/jobs/7/pack-file?");
  // The file goes out as raw bytes under its own content type, not wrapped in JSON.
  EXPECT_EQ(sent[4].bytes, "%PDF-1.7");
  EXPECT_EQ(sent[4].content_type, "application/pdf");
}

TEST_F(DispatchCalls, MessagePostAndDirectory) {
  transport->answer_json(
      201,
      {{"message",
        {{"id", 3}, {"job_id", 7}, {"sender", "label"}, {"body", " hi "}, {"created_at", "x"}}}});
  // The spaces around the text matter: they must reach the service, and the request checked below
  // still has them.
  auto posted = post_service_job_message(context, none, "7", " hi ");
  ASSERT_TRUE(std::holds_alternative<ServiceMessage>(posted));
  EXPECT_EQ(std::get<ServiceMessage>(posted).id, 3);
  EXPECT_EQ(json::to_compact(serialize_service_message(std::get<ServiceMessage>(posted))),
            R"({"body":" hi ","created_at":"x","id":3,"job_id":7,"sender":"label"})");
  ServiceCredentials blank{std::string(""), std::string("key")};
  transport->answer_json(200, {{"vendors", Json::array()}});
  auto directory = fetch_vendor_directory(context, blank);
  ASSERT_TRUE(std::holds_alternative<VendorDirectory>(directory));
  auto sent = transport->requests();
  EXPECT_EQ(sent[0].url, "https://svc.example/api/licence/jobs/7/messages");
  // A set without credentials adds no keys at all, not even nulls, and this address has no
  // trailing question mark, unlike those of the lists.
  EXPECT_EQ(json::to_compact(sent[0].body), R"({"body":" hi "})");
  EXPECT_EQ(sent[1].url, "https://svc.example/api/licence/vendor-directory");
  // The directory call puts its credentials in the JSON body, and only the licence key is sent for
  // this set.
  EXPECT_EQ(json::to_compact(sent[1].body), R"({"licence_key":"key"})");
}

}  // namespace
}  // namespace loomaris::service
