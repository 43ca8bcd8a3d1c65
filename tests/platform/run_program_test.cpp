// RunProgram with real programs: small scripts in temporary folders that record how they were
// started, and a stand-in xdg-open first on PATH.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <string>
#include <vector>

#include "core/system/program_launch.h"
#include "platform/support/start_record.h"
#include "support/temp_dir.h"

namespace zorvat {
namespace {

namespace fs = std::filesystem;
using test::Started;
using test::StartRecord;

fs::path Folder(const fs::path& path) {
  fs::create_directories(path);
  return path;
}

class ScopedCwd {
 public:
  explicit ScopedCwd(const fs::path& folder) : old_(fs::current_path()) { fs::current_path(folder); }
  ~ScopedCwd() { fs::current_path(old_); }
  ScopedCwd(const ScopedCwd&) = delete;
  ScopedCwd& operator=(const ScopedCwd&) = delete;

 private:
  fs::path old_;
};

class RunProgramTest : public ::testing::Test {
 protected:
  static std::string Real(const fs::path& path) { return fs::weakly_canonical(path).string(); }

  test::TempDir dir_;
  fs::path recordPath_ = dir_ / "record";
  fs::path cwdPath_ = Folder(dir_ / "cwd");
  StartRecord record_{recordPath_};
  ScopedCwd cwd_{cwdPath_};
};

TEST_F(RunProgramTest, FindsThePathAsWrittenThenInEachPathFolder) {
  struct Case {
    const char* name;
    std::vector<std::string> programs;  // below the case's folder
    std::vector<std::string> path;      // $PATH folders, below the case's folder
    std::string written;                // the task's path
    std::string expected;               // the program started, below the case's folder
    std::string folder;                 // its working folder, below the case's folder
  };
  const std::vector<Case> cases = {
      {"the first folder that has it", {"a/tool.exe", "b/tool", "c/tool"}, {"a", "b", "c"}, "tool", "b/tool", "cwd"},
      {"as written before PATH", {"cwd/tool", "a/tool"}, {"a"}, "tool", "cwd/tool", "cwd"},
      {"a missing folder is passed over", {"b/tool"}, {"missing", "b"}, "tool", "b/tool", "cwd"},
      {"a folder named like the program is no file", {"a/tool/x", "b/tool"}, {"a", "b"}, "tool", "b/tool", "cwd"},
      {"working folder from the path as written", {"cwd/sub/tool"}, {}, "sub/tool", "cwd/sub/tool", "cwd/sub"},
      {"working folder also when found on PATH",
       {"cwd/sub/x", "a/sub/tool"},
       {"a"},
       "sub/tool",
       "a/sub/tool",
       "cwd/sub"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path root = dir_ / c.name;
    for (const std::string& program : c.programs) StartRecord::MakeRecorder(root / program);
    fs::create_directories(root / "cwd");
    const ScopedCwd cwd(root / "cwd");
    std::string search;
    for (const std::string& folder : c.path) search += (search.empty() ? "" : ":") + (root / folder).string();
    const test::ScopedEnv path("PATH", search.c_str());

    ASSERT_TRUE(RunProgram(c.written, ""));
    const Started started = record_.Wait();
    EXPECT_EQ(Real(started.program), Real(root / c.expected));
    EXPECT_EQ(started.folder, Real(root / c.folder));
  }
}

// An empty entry joins as "/" + path, so the path is taken from the root.
TEST_F(RunProgramTest, AnEmptyPathEntryLooksFromTheRoot) {
  const fs::path program = dir_ / "elsewhere" / "tool";
  StartRecord::MakeRecorder(program);
  const std::string fromRoot = program.string().substr(1);
  // The working folder (the path's folder part, relative to the current folder) must exist.
  fs::create_directories(cwdPath_ / fs::path(fromRoot).parent_path());
  const std::string search = ":" + (dir_ / "other").string();
  const test::ScopedEnv path("PATH", search.c_str());

  ASSERT_TRUE(RunProgram(fromRoot, ""));
  const Started started = record_.Wait();
  EXPECT_EQ(started.program, program.string());
  EXPECT_EQ(started.folder, Real(cwdPath_ / fs::path(fromRoot).parent_path()));
}

TEST_F(RunProgramTest, ParametersArriveAsLiteralWordsWithoutAShell) {
  const fs::path program = dir_ / "bin" / "args";
  StartRecord::MakeRecorder(program);
  struct Case {
    const char* parameters;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"one \"two words\" 'three $HOME' four\\ five", {"one", "two words", "three $HOME", "four five"}},
      {"; rm -rf x | cat > out && echo $(id) `id` * ~ #c",
       {";", "rm", "-rf", "x", "|", "cat", ">", "out", "&&", "echo", "$(id)", "`id`", "*", "~", "#c"}},
      {"\"a\\\"b\" 'c\"d' \"\" \"x\\$y\\\\z\"", {"a\"b", "c\"d", "", "x$y\\z"}},
      {"  spaced\t\tout  ", {"spaced", "out"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameters);
    ASSERT_TRUE(RunProgram(program.string(), c.parameters));
    const Started started = record_.Wait();
    EXPECT_EQ(started.arguments, c.words);
    EXPECT_EQ(started.folder, Real(program.parent_path()));
  }
  EXPECT_FALSE(fs::exists(program.parent_path() / "out")) << "a redirection was carried out";
}

TEST_F(RunProgramTest, AnOpenQuoteStartsNothing) {
  const fs::path program = dir_ / "bin" / "args";
  StartRecord::MakeRecorder(program);
  EXPECT_FALSE(RunProgram(program.string(), "\"never closed"));
}

class OpenerTest : public RunProgramTest {
 protected:
  OpenerTest() { StartRecord::MakeRecorder(opener_); }
  fs::path opener_ = dir_ / "opener" / "xdg-open";
  std::string search_ = (dir_ / "opener").string() + ":" + (dir_ / "more").string();
  test::ScopedEnv path_{"PATH", search_.c_str()};
};

TEST_F(OpenerTest, WebAddressesGoToTheOpenerAsWritten) {
  for (const char* address : {"http://example.com/", "HTTPS://Example.com/a b?x=1&y=$z", "ftp://host/file"}) {
    SCOPED_TRACE(address);
    ASSERT_TRUE(RunProgram(address, "--ignored"));
    const Started started = record_.Wait();
    EXPECT_EQ(started.program, opener_.string());
    EXPECT_EQ(started.arguments, std::vector<std::string>{address});
  }
}

TEST_F(OpenerTest, ADocumentGoesToTheOpenerByItsFullPath) {
  fs::create_directories(cwdPath_ / "docs");
  test::WriteFile(cwdPath_ / "docs" / "notes.txt", "notes");
  ASSERT_TRUE(RunProgram("docs/notes.txt", "ignored"));
  const Started started = record_.Wait();
  EXPECT_EQ(started.program, opener_.string());
  EXPECT_EQ(started.arguments, std::vector<std::string>{(cwdPath_ / "docs" / "notes.txt").string()});
  EXPECT_EQ(started.folder, Real(cwdPath_ / "docs"));
}

// A program on a folder mounted without execution (as a temporary folder often is) cannot be
// started; the desktop's opener must not be handed it instead, for it could run it another way.
// The mount is made in a mount namespace of a child process, so the machine never sees it.
TEST_F(OpenerTest, AProgramThatCannotBeExecutedIsNeverHandedToTheOpener) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  const fs::path mounted = Folder(dir_ / "noexec");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // 2: no mount could be made; 1: RunProgram said it started something; 0: it did not.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", mounted.c_str(), "tmpfs", MS_NOEXEC, "mode=0700") != 0) {
      ::_exit(2);
    }
    StartRecord::MakeRecorder(mounted / "setup");
    ::_exit(RunProgram((mounted / "setup").string(), "--quiet") ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 2) << "no folder without execution could be mounted";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // A recorder the opener might have started has long written its record by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(record_.Empty());
}

TEST_F(RunProgramTest, GivesFalseWhenNothingCanBeStarted) {
  StartRecord::MakeRecorder(dir_ / "bin" / "missing-folder" / "tool");
  test::WriteFile(dir_ / "bin" / "garbage", "this is no program\n");
  fs::permissions(dir_ / "bin" / "garbage", fs::perms::owner_all);
  test::WriteFile(dir_ / "bin" / "page.html", "<p>");
  const std::string search = (dir_ / "bin").string();
  const test::ScopedEnv path("PATH", search.c_str());

  EXPECT_FALSE(RunProgram("no-such-program", ""));
  EXPECT_FALSE(RunProgram("", ""));
  EXPECT_FALSE(RunProgram("garbage", "")) << "an executable that cannot be executed";
  EXPECT_FALSE(RunProgram("missing-folder/tool", "")) << "found on PATH, but its working folder does not exist";
  EXPECT_FALSE(RunProgram("page.html", "")) << "a document without an opener on PATH";
  EXPECT_FALSE(RunProgram("http://example.com/", "")) << "a web address without an opener on PATH";
  EXPECT_TRUE(record_.Empty());
}

// The program is started through an intermediate process that ends at once and is reaped,
// so the caller has no child left behind, not even a zombie.
TEST_F(RunProgramTest, LeavesNoChildProcessBehind) {
  const fs::path program = dir_ / "bin" / "tool";
  StartRecord::MakeRecorder(program);
  ASSERT_TRUE(RunProgram(program.string(), ""));
  record_.Wait();
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(SplitText, KeepsEmptyPieces) {
  struct Case {
    const char* text;
    const char* separator;
    std::vector<std::string> pieces;
  };
  const std::vector<Case> cases = {
      {"", ";", {""}},
      {"a", ";", {"a"}},
      {"a;;b", ";", {"a", "", "b"}},
      {";a;", ";", {"", "a", ""}},
      {"127.0.0.1:3128", ":", {"127.0.0.1", "3128"}},
      {"a:1:2", ":", {"a", "1", "2"}},
      {"x<>y<>", "<>", {"x", "y", ""}},
      {"a;b", "", {"a;b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitText(c.text, c.separator), c.pieces) << c.text;
}

}  // namespace
}  // namespace zorvat
