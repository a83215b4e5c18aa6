// A `tapeshelf serve` started for a test on a free loopback port, ended when the object goes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace fixture {

class ServerProcess {
 public:
  // Starts `program` with `args` and --port 0, and waits (at most 60 s) for the line naming
  // the address. Throws std::runtime_error when the program ends or names none.
  ServerProcess(const std::string& program, const std::vector<std::string>& args);
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  const std::string& Host() const { return host_; }
  int Port() const { return port_; }
  pid_t Pid() const { return child_; }
  // What the program wrote to standard output up to the address line.
  const std::string& Banner() const { return banner_; }
  // Asks the program to end (SIGTERM) and returns its exit code; -1 when it had to be killed.
  int Stop();

 private:
  pid_t child_ = -1;
  int output_ = -1;
  std::string host_;
  int port_ = 0;
  std::string banner_;
};

}  // namespace fixture
