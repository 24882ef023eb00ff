#pragma once
// NTPv4 extension fields (RFC 7822) as NTS uses them (RFC 8915 section 5): a 16-bit type, a
// 16-bit length of the whole field, and the body padded with zeros to a multiple of 4 bytes.
// Writing and a reader that never looks past the bytes it was given.
#include <cstddef>
#include <cstdint>
#include <span>

namespace nts {

inline constexpr std::uint16_t FieldUniqueIdentifier = 0x0104;
inline constexpr std::uint16_t FieldNtsCookie = 0x0204;
inline constexpr std::uint16_t FieldNtsCookiePlaceholder = 0x0304;
inline constexpr std::uint16_t FieldNtsAuthenticator = 0x0404;

inline constexpr std::size_t FieldHeaderSize = 4;
// The least size of a field in a packet (RFC 7822); fields inside the NTS ciphertext may be
// as small as their header.
inline constexpr std::size_t MinPacketFieldSize = 16;

// The size of a field whose body has bodySize bytes: header, body, padding to a multiple of 4
// and to at least MinPacketFieldSize.
std::size_t PacketFieldSize(std::size_t bodySize);

// Writes a field at offset and returns the offset just past it: with body, or blank (a body
// of bodySize zero bytes, to be filled in place). Throws std::length_error when it does not fit
// in datagram.
std::size_t WriteField(std::span<std::uint8_t> datagram, std::size_t offset, std::uint16_t type,
                       std::span<const std::uint8_t> body);
std::size_t WriteBlankField(std::span<std::uint8_t> datagram, std::size_t offset,
                            std::uint16_t type, std::size_t bodySize);

struct TExtensionField {
  std::uint16_t Type = 0;
  std::size_t Offset = 0;                // where its header begins
  std::size_t Size = 0;                  // header, body and padding
  std::span<const std::uint8_t> Body{};  // with its padding
};

// Reads the fields of bytes from start to the end, one at a time. A field is well formed when
// its length is a multiple of 4, at least minFieldSize and no longer than what is left; the
// fields must fill the bytes exactly.
class TFieldReader {
 public:
  TFieldReader(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t minFieldSize);

  // The next field; false at the end of the bytes or at the first field that is not well
  // formed (then Malformed() is true and stays so).
  bool Next(TExtensionField& field);
  bool Malformed() const { return IsMalformed; }

 private:
  std::span<const std::uint8_t> Bytes;
  std::size_t Offset;
  std::size_t MinFieldSize;
  bool IsMalformed = false;
};

}  // namespace nts
