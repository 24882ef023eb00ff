#include "nts_error.h"

namespace nts {

ENtsError::ENtsError(const std::string& server, const std::string& cause)
    : std::runtime_error("NTS key exchange with " + server + " failed: " + cause),
      ServerText(server),
      CauseText(cause) {}

}  // namespace nts
