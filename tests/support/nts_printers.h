#pragma once
// GoogleTest prints a reply check by its name.
#include <ostream>

#include "nts_session.h"

// In the type's namespace, where GoogleTest looks for it.
namespace nts {

inline void PrintTo(TNtsReplyCheck check, std::ostream* out) {
  switch (check) {
    case TNtsReplyCheck::Authentic:
      *out << "Authentic";
      return;
    case TNtsReplyCheck::NtsNak:
      *out << "NtsNak";
      return;
    case TNtsReplyCheck::NotForThisRequest:
      *out << "NotForThisRequest";
      return;
    case TNtsReplyCheck::Unauthentic:
      *out << "Unauthentic";
      return;
    case TNtsReplyCheck::Malformed:
      *out << "Malformed";
      return;
  }
  *out << "TNtsReplyCheck(" << static_cast<int>(check) << ")";
}

}  // namespace nts
