#include "cookie_pool.h"

#include <algorithm>
#include <cassert>

#include "extension_fields.h"

namespace nts {

bool TCookie::UsableSize(std::size_t size) {
  return size % 4 == 0 && size <= MaxCookieSize && FieldHeaderSize + size >= MinPacketFieldSize;
}

bool TCookiePool::Add(std::span<const std::uint8_t> cookie) {
  if (Count == CookiePoolTarget || !TCookie::UsableSize(cookie.size())) return false;
  TCookie& slot = Cookies[(First + Count) % CookiePoolTarget];
  std::copy(cookie.begin(), cookie.end(), slot.Bytes.begin());
  slot.Size = cookie.size();
  ++Count;
  return true;
}

TCookie TCookiePool::Take() {
  assert(Count > 0);
  const TCookie cookie = Cookies[First];
  First = (First + 1) % CookiePoolTarget;
  --Count;
  return cookie;
}

}  // namespace nts
