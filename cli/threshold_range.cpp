#include "threshold_range.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace {

double ParseEnd(std::string_view number, std::string_view whole) {
  double value = 0;
  const char* end = number.data() + number.size();
  const auto [stop, error] = std::from_chars(number.data(), end, value);
  if (number.empty() || error != std::errc{} || stop != end || !std::isfinite(value)) {
    throw std::invalid_argument("invalid range '" + std::string(whole) + "': '" +
                                std::string(number) + "' is not a number");
  }
  return value;
}

}  // namespace

bool TThresholdRange::Alerts(double value) const {
  const bool inside = (StartUnbounded || value >= Start) && (EndUnbounded || value <= End);
  return AlertInside ? inside : !inside;
}

TThresholdRange ParseThresholdRange(std::string_view text) {
  TThresholdRange range;
  range.Text = text;
  std::string_view rest = text;
  if (!rest.empty() && rest.front() == '@') {
    range.AlertInside = true;
    rest.remove_prefix(1);
  }
  const std::size_t colon = rest.find(':');
  if (colon == std::string_view::npos) {
    range.End = ParseEnd(rest, text);  // "N": 0 to N
  } else {
    const std::string_view start = rest.substr(0, colon);
    const std::string_view end = rest.substr(colon + 1);
    if (start == "~") {
      range.StartUnbounded = true;
    } else if (!start.empty()) {  // ":N" starts at 0, as in the plugins' own parser
      range.Start = ParseEnd(start, text);
    }
    if (end.empty()) {
      range.EndUnbounded = true;
    } else {
      range.End = ParseEnd(end, text);
    }
  }
  if (!range.StartUnbounded && !range.EndUnbounded && range.Start > range.End) {
    throw std::invalid_argument("invalid range '" + std::string(text) +
                                "': start is greater than end");
  }
  return range;
}
