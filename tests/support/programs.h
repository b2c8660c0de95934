// Running programs from tests: a shell command for its output, a program
// with its two outputs captured, or one started in the background for a
// test that signals it.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_files.h"

extern char** environ;

namespace zelto::test_files {

// What a shell command printed (both outputs) and its exit status (-1 when
// it did not exit normally).
struct CommandOutput {
  int Status = -1;
  std::string Text;
};

inline CommandOutput RunCommand(const std::string& command) {
  CommandOutput result;
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char chunk[4096];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) result.Text.append(chunk, got);
  const int status = ::pclose(pipe);
  result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Where a started program's standard streams go: a descriptor of ours, or
// /dev/null for -1.
struct ProgramStreams {
  int In = -1, Out = -1, Err = -1;
};

// Starts `argv` (argv[0] a path or a name on PATH) in `directory` (empty:
// ours); its process id, or -1 when it could not be started.
inline pid_t StartProgram(const std::vector<std::string>& argv, const std::string& directory = "",
                          ProgramStreams streams = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int fds[3] = {streams.In, streams.Out, streams.Err};
  for (int target = 0; target < 3; ++target) {
    if (fds[target] < 0)
      posix_spawn_file_actions_addopen(&actions, target, "/dev/null",
                                       target == 0 ? O_RDONLY : O_WRONLY, 0);
    else
      posix_spawn_file_actions_adddup2(&actions, fds[target], target);
  }
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// The exit status of a started program; -1 when it did not exit normally.
inline int WaitForProgram(pid_t pid) {
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct RunResult {
  int Status = -1;  // the exit status; -1 when the program did not exit normally
  std::string Out, Err;
};

// Runs `argv` in `directory` (empty: ours), with standard input empty and
// both outputs captured.
inline RunResult RunProgram(const std::vector<std::string>& argv,
                            const std::string& directory = "") {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  RunResult result;
  if (out && err) {
    result.Status =
        WaitForProgram(StartProgram(argv, directory, {-1, ::fileno(out), ::fileno(err)}));
    for (const auto& [file, text] : {std::pair{out, &result.Out}, std::pair{err, &result.Err}}) {
      std::rewind(file);
      char chunk[4096];
      size_t got = 0;
      while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text->append(chunk, got);
    }
  }
  if (out) std::fclose(out);
  if (err) std::fclose(err);
  return result;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace zelto::test_files
