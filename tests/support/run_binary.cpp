/*
 * Starts the program as a child process with a rebuilt environment, waits for it to end, and hands
 * back its exit code and everything it printed. Output goes through files in the scratch folder
 * and is read only after the wait, so a child that prints a lot can't block on a full pipe.
 */
#include "support/run_binary.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <csignal>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string_view>
#include <thread>

extern char** environ;

namespace prowl::test {

// Gives an empty string when the file can't be opened, so a missing file looks the same as an
// empty one.
std::string readWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

BinaryResult runProwl(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                      const BinaryEnv& env) {
  std::vector<std::string> words{env.program.empty() ? std::string(PROWL_BINARY) : env.program};
  words.insert(words.end(), args.begin(), args.end());
  // These pointers aim into the strings of `words`, which must not grow or change until the spawn.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  std::vector<std::string> unset = env.unset;
  unset.emplace_back("XDG_DATA_HOME");
  unset.emplace_back("XDG_PICTURES_DIR");
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    bool drop = false;
    // The '=' check matches whole names: unsetting HOME drops "HOME=/x" but keeps "HOMEPAGE=/x".
    for (const std::string& name : unset)
      drop = drop || (v.starts_with(name) && v.substr(name.size()).starts_with('='));
    if (!drop) vars.emplace_back(v);
  }
  vars.push_back("XDG_DATA_HOME=" + (scratch / "data").string());
  // Nor write a picture into the user's own pictures folder.
  bool picturesSet = false;
  for (const std::string& v : env.set) picturesSet = picturesSet || v.starts_with("XDG_PICTURES_DIR=");
  // A caller that unsets the pictures folder counts as having chosen, so the child then sees no
  // such variable.
  for (const std::string& name : env.unset) picturesSet = picturesSet || name == "XDG_PICTURES_DIR";
  if (!picturesSet) vars.push_back("XDG_PICTURES_DIR=" + (scratch / "pictures").string());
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
  // File actions run in the order added, so a relative `scratch` still resolves for the output
  // files opened before this change of folder.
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
  if (env.timeoutSeconds > 0) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(env.timeoutSeconds);
    // With WNOHANG, 0 means still running; the call that returns the pid also fills `status`.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "prowl was still running after " << env.timeoutSeconds << " s and was killed";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  } else {
    ::waitpid(pid, &status, 0);
  }
  // After a timeout, SIGKILL (9) gives 137.
  r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = readWholeFile(outFile);
  r.err = readWholeFile(errFile);
  return r;
}

}  // namespace prowl::test
