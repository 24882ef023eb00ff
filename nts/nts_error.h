#pragma once
// How the NTS client fails: a key exchange that cannot give a session throws ENtsError, one
// line naming the server and the cause. The parts below it, which do not know the server,
// throw ENtsKeFailure with the cause alone; the key exchange adds the server.
#include <stdexcept>
#include <string>

namespace nts {

class ENtsError : public std::runtime_error {
 public:
  // server: "host:port" as the key exchange was asked to reach it; cause: what went wrong.
  ENtsError(const std::string& server, const std::string& cause);
  const std::string& Server() const { return ServerText; }
  const std::string& Cause() const { return CauseText; }

 private:
  std::string ServerText;
  std::string CauseText;
};

class ENtsKeFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace nts
