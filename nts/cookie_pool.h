#pragma once
// The NTS cookies a client holds for one server (RFC 8915 section 5.7): each request spends
// the oldest, each authentic reply brings fresh ones. Fixed storage: nothing is allocated per
// exchange.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace nts {

// The longest cookie kept; servers send about 100 bytes.
inline constexpr std::size_t MaxCookieSize = 256;
// The cookies a client asks to hold.
inline constexpr std::size_t CookiePoolTarget = 8;

struct TCookie {
  std::array<std::uint8_t, MaxCookieSize> Bytes{};
  std::size_t Size = 0;

  std::span<const std::uint8_t> View() const { return {Bytes.data(), Size}; }
  // Whether a cookie of this size can travel: a multiple of 4 from 12 to MaxCookieSize bytes,
  // so that its extension field needs no padding that the server would take for part of it.
  static bool UsableSize(std::size_t size);
};

class TCookiePool {
 public:
  std::size_t Size() const { return Count; }
  bool Empty() const { return Count == 0; }

  // Adds a cookie after the others; false, and nothing kept, when the pool holds
  // CookiePoolTarget cookies already or the cookie's size is not usable.
  bool Add(std::span<const std::uint8_t> cookie);
  // Removes the oldest cookie and gives it. The pool must not be empty.
  TCookie Take();

 private:
  std::array<TCookie, CookiePoolTarget> Cookies{};
  std::size_t First = 0;
  std::size_t Count = 0;
};

}  // namespace nts
