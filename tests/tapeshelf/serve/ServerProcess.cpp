/*
 * Runs a server program as a child process and learns its address from what it prints. The
 * constructor forks, sends the child's standard output into a pipe and gathers it in banner_ until
 * an http address appears, from which host_ and port_ are taken. Stop closes the pipe and reaps
 * the child; a start without an address and the destructor both go through it.
 */
#include "tests/tapeshelf/serve/ServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <regex>
#include <stdexcept>
#include <thread>

namespace fixture {

ServerProcess::ServerProcess(const std::string& program, const std::vector<std::string>& args) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> argvTexts{program, "serve", "--port", "0"};
  argvTexts.insert(argvTexts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers reach into argvTexts, which must stay unchanged until execv.
  for (auto& a : argvTexts) argv.push_back(a.data());
  argv.push_back(nullptr);
  child_ = fork();
  if (child_ < 0) throw std::runtime_error("fork failed");
  if (child_ == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    const int nullInput = open("/dev/null", O_RDONLY);
    if (nullInput >= 0) dup2(nullInput, STDIN_FILENO);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // With a write end still open here, read would not report end of output after the child exits.
  close(pipeEnds[1]);
  output_ = pipeEnds[0];

  // The closing slash keeps a port split between two reads from matching early, as with ":80"
  // followed by "80/".
  static const std::regex address(R"(http://(\[[0-9a-fA-F:]+\]|[0-9.]+):([0-9]+)/)");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::smatch match;
  while (!std::regex_search(banner_, match, address)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd wait{output_, POLLIN, 0};
    const int ready = left.count() > 0 ? poll(&wait, 1, int(left.count())) : 0;
    char buffer[4096];
    const ssize_t got = ready > 0 ? read(output_, buffer, sizeof buffer) : 0;
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // The destructor does not run when a constructor throws, so the child is ended here.
      Stop();
      throw std::runtime_error("the server named no address; its output: " + banner_);
    }
    banner_.append(buffer, std::size_t(got));
  }
  host_ = match[1].str();
  if (host_.front() == '[') host_ = host_.substr(1, host_.size() - 2);
  port_ = std::stoi(match[2].str());
}

ServerProcess::~ServerProcess() { Stop(); }

int ServerProcess::Stop() {
  if (output_ >= 0) {
    close(output_);
    output_ = -1;
  }
  // child_ is -1 once reaped, so a second call sends no signal; kill with -1 would address every
  // process it may reach.
  if (child_ <= 0) return -1;
  kill(child_, SIGTERM);
  int status = 0;
  // 200 waits of 50 ms give the child about 10 s before SIGKILL.
  for (int waited = 0; waited < 200; ++waited) {
    const pid_t done = waitpid(child_, &status, WNOHANG);
    if (done == child_) {
      child_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(child_, SIGKILL);
  waitpid(child_, &status, 0);
  child_ = -1;
  return -1;
}

}  // namespace fixture
