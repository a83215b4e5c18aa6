// Timing a program of the benchmarks: its wall-clock seconds, CPU seconds and peak memory,
// the best of three runs after one that fills the file cache.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace bench {

struct Measure {
  double Seconds;
  long PeakKilobytes;
  int ExitCode;
  double CpuSeconds;  // user and system time of all its threads
};

inline Measure Run(std::vector<std::string> args, const std::string& output = "/dev/null") {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int error = posix_spawnp(&child, args[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return {0, 0, -1, 0};
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto cpu = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return {seconds, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1,
          cpu(usage.ru_utime) + cpu(usage.ru_stime)};
}

// The best of three runs after one that fills the file cache.
inline Measure Best(const std::vector<std::string>& args, const std::string& output = "/dev/null") {
  Run(args, output);
  Measure best{1e9, 0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const Measure m = Run(args, output);
    if (m.Seconds < best.Seconds) best = m;
  }
  return best;
}

}  // namespace bench
