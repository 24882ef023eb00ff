#include "extension_fields.h"

#include <algorithm>
#include <stdexcept>

#include "ntp_definitions.h"

namespace nts {

std::size_t PacketFieldSize(std::size_t bodySize) {
  const std::size_t padded = FieldHeaderSize + (bodySize + 3) / 4 * 4;
  return std::max(padded, MinPacketFieldSize);
}

std::size_t WriteBlankField(std::span<std::uint8_t> datagram, std::size_t offset,
                            std::uint16_t type, std::size_t bodySize) {
  const std::size_t size = PacketFieldSize(bodySize);
  if (offset > datagram.size() || datagram.size() - offset < size || size > 0xFFFF) {
    throw std::length_error("NTP extension field does not fit in the datagram");
  }
  std::uint8_t* field = datagram.data() + offset;
  StoreBigEndian16(type, field);
  StoreBigEndian16(static_cast<std::uint16_t>(size), field + 2);
  std::fill(field + FieldHeaderSize, field + size, std::uint8_t{0});
  return offset + size;
}

std::size_t WriteField(std::span<std::uint8_t> datagram, std::size_t offset, std::uint16_t type,
                       std::span<const std::uint8_t> body) {
  const std::size_t end = WriteBlankField(datagram, offset, type, body.size());
  std::copy(body.begin(), body.end(), datagram.begin() + offset + FieldHeaderSize);
  return end;
}

TFieldReader::TFieldReader(std::span<const std::uint8_t> bytes, std::size_t start,
                           std::size_t minFieldSize)
    : Bytes(bytes), Offset(start), MinFieldSize(std::max(minFieldSize, FieldHeaderSize)) {
  IsMalformed = start > bytes.size();
}

bool TFieldReader::Next(TExtensionField& field) {
  if (IsMalformed || Offset == Bytes.size()) return false;
  const std::size_t left = Bytes.size() - Offset;
  if (left < FieldHeaderSize) {
    IsMalformed = true;
    return false;
  }
  const std::uint8_t* header = Bytes.data() + Offset;
  const std::size_t size = LoadBigEndian16(header + 2);
  if (size % 4 != 0 || size < MinFieldSize || size > left) {
    IsMalformed = true;
    return false;
  }
  field.Type = LoadBigEndian16(header);
  field.Offset = Offset;
  field.Size = size;
  field.Body = Bytes.subspan(Offset + FieldHeaderSize, size - FieldHeaderSize);
  Offset += size;
  return true;
}

}  // namespace nts
