// The invoice file and its row agree whatever happens around the write: a
// link planted at any name it uses is never written through; what a kill
// leaves at each point (a part before the commit, a part after it) is settled
// by the next invoice request into the file the row describes; real kills of
// the request driver at random moments, and two driver programs invoicing
// one order at once, leave the row describing the file and no part behind.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "base/digest.hpp"
#include "exports/export_fixture.hpp"
#include "sales_fixture.hpp"

extern char** environ;

namespace loomaris {
namespace {

namespace fs = std::filesystem;
using pdf::test::read_file;
using testing::error_code;
using testing::error_message;
using testing::SalesWorkspace;

// Two orders, SO-1 and SO-2, of one unsized line each.
class InvoiceFile : public ::testing::Test {
 protected:
  SalesWorkspace ws;
  int64_t style = ws.style("PJ-01", 2500.0);
  int64_t first = make_order();
  int64_t second = make_order();

  int64_t make_order() {
    return ws.create_order(Json::array(
        {{{"style_id", style}, {"colourway", "Navy"}, {"size_unspecified", true}, {"qty", 2}}}));
  }
  ApiReply invoice(int64_t id, const std::string& query = "") {
    return ws.call("GET", "/api/v1/sales/orders/" + std::to_string(id) + "/invoice" + query);
  }
  fs::path exports() const { return ws.dir() / "exports"; }
  fs::path file_of(int64_t id) const {
    return exports() / ("Invoice-SO-" + std::to_string(id) + ".pdf");
  }
  // The row's bytes and digest, and the file's, for one order.
  std::string row_of(int64_t id) {
    return ws.sqlite(
        "SELECT bytes || ' ' || sha256 FROM assets WHERE kind = 'sales_invoice' AND "
        "owner_id = " +
        std::to_string(id));
  }
  std::string file_facts(int64_t id) {
    if (!fs::exists(file_of(id))) return "";
    const std::string bytes = read_file(file_of(id));
    return std::to_string(bytes.size()) + " " + sha256_hex(bytes) + "\n";
  }
  std::vector<std::string> parts() const {
    std::vector<std::string> found;
    if (!fs::exists(exports())) return found;
    for (const auto& e : fs::directory_iterator(exports())) {
      const std::string name = e.path().filename();
      if (name.size() > 5 && name.substr(name.size() - 5) == ".part") found.push_back(name);
    }
    return found;
  }
  // A part as a writer of `id`'s invoice leaves it, holding `bytes`.
  fs::path plant_part(int64_t id, const std::string& bytes) {
    const fs::path part = exports() / (".Invoice-SO-" + std::to_string(id) + ".pdf." +
                                       std::to_string(id) + "-00112233445566ff.part");
    pdf::test::write_file(part, bytes);
    return part;
  }
};

TEST_F(InvoiceFile, LinksPlantedAtItsNamesAreNeverWrittenThrough) {
  testing::TempDir outside;
  fs::create_directories(exports());
  // The part name an earlier build wrote to, and the invoice's own name.
  fs::create_symlink(outside.path() / "part.pdf", exports() / ".Invoice-SO-1.pdf.part");
  fs::create_symlink(outside.path() / "invoice.pdf", file_of(first));
  ApiReply reply = invoice(first);
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  EXPECT_TRUE(fs::is_empty(outside.path()));
  // The link at the invoice's name was replaced, not followed.
  EXPECT_FALSE(fs::is_symlink(file_of(first)));
  EXPECT_EQ(row_of(first), file_facts(first));
  // Not a part this program writes: left as it is.
  EXPECT_TRUE(fs::is_symlink(exports() / ".Invoice-SO-1.pdf.part"));
}

TEST_F(InvoiceFile, AnExportsFolderPlantedAsALinkIsRefusedByName) {
  testing::TempDir outside;
  fs::create_directory_symlink(outside.path(), exports());
  ApiReply reply = invoice(first);
  EXPECT_EQ(reply.status, 400) << reply.body.dump();
  EXPECT_EQ(error_code(reply), "validation");
  EXPECT_EQ(error_message(reply), "cannot write into " + exports().string() +
                                      ": it is a link to another place, not a folder of the "
                                      "workspace — replace the link with a folder");
  EXPECT_TRUE(fs::is_empty(outside.path()));
  EXPECT_EQ(ws.sqlite("SELECT count(*) FROM assets"), "0\n");
}

// What a kill leaves at each point of the write, and what the next invoice
// request (of another order) makes of it.
TEST_F(InvoiceFile, WhatAKillLeavesIsSettledByTheNextRequest) {
  struct Case {
    const char* point;
    bool row_names_part;  // the commit happened before the kill
    bool writer_alive;    // the part is still locked by its writer
    bool part_stays;
    bool file_is_part;  // the file afterwards holds the part's bytes
  };
  const Case cases[] = {
      {"killed while writing the part, before the commit", false, false, false, false},
      {"killed after the commit, before the rename", true, false, false, true},
      {"a writer still at work after its commit", true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    ASSERT_EQ(invoice(first).status, 200);
    const std::string before = read_file(file_of(first));
    const std::string newer = "%PDF-1.4 another drawing of SO-1 " + std::string(c.point);
    const fs::path part = plant_part(first, newer);
    if (c.row_names_part) {
      ws.db().execute(
          "UPDATE assets SET bytes = ?1, sha256 = ?2 WHERE kind = 'sales_invoice' AND owner_id = "
          "?3",
          static_cast<int64_t>(newer.size()), sha256_hex(newer), first);
    }
    const int held = open(part.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    if (c.writer_alive) {
      ASSERT_EQ(flock(held, LOCK_EX), 0);
    }

    ASSERT_EQ(invoice(second).status, 200);
    close(held);
    EXPECT_EQ(fs::exists(part), c.part_stays);
    EXPECT_EQ(read_file(file_of(first)), c.file_is_part ? newer : before);
    if (!c.writer_alive) {
      EXPECT_EQ(row_of(first), file_facts(first));
    }
    fs::remove(part);
  }
  EXPECT_EQ(row_of(second), file_facts(second));
}

// The request driver on the workspace, reading `input`, its output dropped.
pid_t start_driver(const fs::path& workspace, const fs::path& input) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const std::string program = std::string(LOOMARIS_BIN_DIR) + "/loomaris-api";
  const std::string folder = workspace.string();
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(folder.c_str()), nullptr};
  pid_t pid = -1;
  posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Invoice requests for one order, each with a brand of its own so that
// every drawing differs from the one before.
std::string invoice_lines(int64_t id, int count, const std::string& brand) {
  std::string lines;
  for (int i = 0; i < count; ++i) {
    lines += R"({"method":"GET","path":"/api/v1/sales/orders/)" + std::to_string(id) +
             "/invoice?brand_name=" + brand + std::to_string(i) + "\"}\n";
  }
  return lines;
}

TEST_F(InvoiceFile, RealKillsAtRandomMomentsLeaveTheRowDescribingTheFile) {
  testing::TempDir scratch;
  const fs::path input = scratch.path() / "requests.jsonl";
  std::ofstream(input) << invoice_lines(first, 400, "Kill");
  std::mt19937 random(48);
  std::uniform_int_distribution<int> delay_ms(20, 400);
  const fs::path folder = ws.dir();
  for (int kill_no = 0; kill_no < 15; ++kill_no) {
    SCOPED_TRACE(kill_no);
    pid_t pid = start_driver(folder, input);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms(random)));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    // The next program's first invoice request settles what the kill left.
    std::vector<std::string> replies =
        testing::run_driver(folder, R"({"method":"GET","path":"/api/v1/sales/orders/2/invoice"})"
                                    "\n");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_NE(replies[0].find("\"status\":200"), std::string::npos) << replies[0];
    EXPECT_EQ(row_of(first), file_facts(first));
    EXPECT_EQ(parts(), std::vector<std::string>());
  }
}

TEST_F(InvoiceFile, TwoProgramsInvoicingOneOrderLeaveTheRowDescribingTheFile) {
  testing::TempDir scratch;
  std::vector<fs::path> inputs;
  for (const char* brand : {"One", "Two"}) {
    inputs.push_back(scratch.path() / (std::string(brand) + ".jsonl"));
    std::ofstream(inputs.back()) << invoice_lines(first, 20, brand);
  }
  std::vector<std::vector<std::string>> replies(inputs.size());
  {
    std::vector<std::thread> programs;
    for (size_t i = 0; i < inputs.size(); ++i) {
      programs.emplace_back([&, i] {
        const std::string text = read_file(inputs[i]);
        replies[i] = testing::run_driver(ws.dir(), text);
      });
    }
    for (std::thread& program : programs) program.join();
  }
  int succeeded = 0;
  for (const auto& program : replies) {
    ASSERT_EQ(program.size(), 20u);
    for (const std::string& reply : program) {
      const bool ok = reply.find("\"status\":200") != std::string::npos;
      const bool busy =
          reply.find(
              R"({"body":{"error":{"code":"busy","message":"the workspace is busy — another )"
              R"(program is writing to it; try again"}},"status":503})") == 0;
      EXPECT_TRUE(ok || busy) << reply;
      succeeded += ok;
    }
  }
  EXPECT_GE(succeeded, 20);
  EXPECT_EQ(ws.sqlite("SELECT count(*) FROM assets"), "1\n");
  EXPECT_EQ(row_of(first), file_facts(first));
  EXPECT_EQ(parts(), std::vector<std::string>());
}

}  // namespace
}  // namespace loomaris
