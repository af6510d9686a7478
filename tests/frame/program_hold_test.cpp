// A program's hold on its workspace: the first holder is alone, a second one
// is not, a program's name tells whether it still runs, and a program that is
// killed lets go of everything. flock(2) locks belong to an open file, so two
// holds taken in one process meet each other as two programs would.
#include "frame/program_hold.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/workspace_fixture.hpp"

namespace loomaris::frame {
namespace {

using loomaris::testing::TempDir;

TEST(ProgramHold, TheFirstHolderIsAloneAndASecondIsNot) {
  TempDir dir;
  bool first_alone = false;
  int first_runs = 0;
  auto first = ProgramHold::take(
      dir.path(), [&] { ++first_runs; }, &first_alone);
  EXPECT_TRUE(first_alone);
  EXPECT_EQ(first_runs, 1);

  bool second_alone = true;
  int second_runs = 0;
  auto second = ProgramHold::take(
      dir.path(), [&] { ++second_runs; }, &second_alone);
  EXPECT_FALSE(second_alone);
  EXPECT_EQ(second_runs, 0);
  EXPECT_NE(first->name(), second->name());

  // Neither is alone while both hold; each still holds after the refusal.
  EXPECT_FALSE(first->run_alone([] { FAIL() << "ran beside another program"; }));
  EXPECT_FALSE(second->run_alone([] { FAIL() << "ran beside another program"; }));

  second.reset();
  int ran = 0;
  EXPECT_TRUE(first->run_alone([&] { ++ran; }));
  EXPECT_EQ(ran, 1);
  // After run_alone the hold is shared again: a newcomer is not alone.
  bool third_alone = true;
  auto third = ProgramHold::take(dir.path(), {}, &third_alone);
  EXPECT_FALSE(third_alone);
}

TEST(ProgramHold, ANameTellsWhetherItsProgramRuns) {
  TempDir dir;
  auto hold = ProgramHold::take(dir.path());
  const std::string name = hold->name();
  EXPECT_TRUE(program_is_running(dir.path(), name));
  hold.reset();
  EXPECT_FALSE(program_is_running(dir.path(), name));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / kProgramsFolderName / (name + ".lock")));

  // Names not of a program's form never reach the file system.
  for (const char* odd :
       {"", "../loomaris", "12-zz", "12-0123456789abcdef/..", "-0123456789abcdef"}) {
    EXPECT_FALSE(program_is_running(dir.path(), odd)) << odd;
  }
}

TEST(ProgramHold, StaleProgramFilesGoAndHeldOnesStay) {
  TempDir dir;
  auto hold = ProgramHold::take(dir.path());
  const auto programs = dir.path() / kProgramsFolderName;
  const auto stale = programs / "99999-00112233445566aa.lock";
  std::ofstream(stale).put('\n');
  const auto other = programs / "notes.txt";
  std::ofstream(other).put('\n');
  remove_stale_program_files(dir.path());
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(other));
  EXPECT_TRUE(std::filesystem::exists(programs / (hold->name() + ".lock")));
}

TEST(ProgramHold, AKilledProgramLetsGoOfTheWorkspace) {
  TempDir dir;
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    auto hold = ProgramHold::take(dir.path());
    const std::string line = hold->name() + "\n";
    (void)!::write(pipe_fds[1], line.data(), line.size());
    for (;;) ::pause();
  }
  ::close(pipe_fds[1]);
  std::string name;
  char c;
  while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n') name += c;
  ::close(pipe_fds[0]);
  ASSERT_FALSE(name.empty());
  EXPECT_TRUE(program_is_running(dir.path(), name));
  bool alone = true;
  {
    auto beside = ProgramHold::take(dir.path(), {}, &alone);
    EXPECT_FALSE(alone);
  }

  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_FALSE(program_is_running(dir.path(), name));
  auto after = ProgramHold::take(dir.path(), {}, &alone);
  EXPECT_TRUE(alone);
}

}  // namespace
}  // namespace loomaris::frame
