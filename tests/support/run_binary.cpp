/*
 * Starts the program under test as a child process, waits for it to end, and hands back its exit
 * code and both outputs. Arguments and environment are first built as owned strings, then as
 * null-terminated pointer arrays for posix_spawn. The outputs pass through files in the scratch
 * folder, which must already exist, since opening a file there does not create the folder.
 */
#include "support/run_binary.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <string_view>

extern char** environ;

namespace prowl::test {

std::string readWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

BinaryResult runProwl(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                      const BinaryEnv& env) {
  std::vector<std::string> words{env.program.empty() ? std::string(PROWL_BINARY) : env.program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers aim into `words`, so that vector must not change again before the spawn.
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  std::vector<std::string> unset = env.unset;
  unset.emplace_back("XDG_DATA_HOME");
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    bool drop = false;
    // A name counts only when '=' follows it directly: unsetting HOME drops HOME=/x but keeps
    // HOMEPAGE=y.
    for (const std::string& name : unset)
      drop = drop || (v.starts_with(name) && v.substr(name.size()).starts_with('='));
    if (!drop) vars.emplace_back(v);
  }
  vars.push_back("XDG_DATA_HOME=" + (scratch / "data").string());
  vars.insert(vars.end(), env.set.begin(), env.set.end());
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);

  const std::string outFile = (scratch / "stdout").string(), errFile = (scratch / "stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in the order added, so a relative scratch path still resolves for the output
  // files above.
  if (env.inScratch) posix_spawn_file_actions_addchdir_np(&actions, scratch.c_str());
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  BinaryResult r;
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    return r;
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child that returns 3 gives 3; one ended by signal 11 gives 139.
  r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = readWholeFile(outFile);
  r.err = readWholeFile(errFile);
  return r;
}

}  // namespace prowl::test
