#pragma once
// An NTP control (mode 6) response as it arrives: one datagram, or several fragments that
// each carry the More bit, the Offset of their data in the whole and its Count, in any order.
// Joins what came into the response's data.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

inline constexpr std::size_t ControlHeaderSize = 12;
// As ntpq: a longer response is cut off here.
inline constexpr std::size_t MaxControlFragments = 32;

// The data of one datagram as its header describes it: Count bytes after the header, cut to
// what arrived; none in a datagram shorter than the header.
std::span<const std::uint8_t> ControlData(std::span<const std::uint8_t> datagram);

class TControlReply {
 public:
  // Takes one datagram. The first one is the response, whole, unless it is a mode-6 fragment
  // (More bit set, or an Offset other than 0); later datagrams count only as mode-6
  // fragments of an offset not yet held. Returns whether the response is complete.
  bool Add(std::span<const std::uint8_t> datagram);
  bool Complete() const;
  // The data of the fragments that came, joined in order of offset.
  std::vector<std::uint8_t> Data() const;

 private:
  std::map<std::size_t, std::vector<std::uint8_t>> Fragments;  // by offset
  std::optional<std::size_t> End;  // where the last fragment's data ends, once it came
  bool Whole = false;              // the first datagram was the whole response
};
