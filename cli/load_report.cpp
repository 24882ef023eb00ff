#include "load_report.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "printable_text.h"

using TJson = nlohmann::ordered_json;

namespace {

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The shortest text that reads back as the same number (no exponent below 1e21).
std::string Number(double value) {
  char text[32];
  return std::string(text,
                     std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr);
}

// A CSV field, quoted where it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// Microseconds to 10 ns: finer than the statistics' buckets above 20 µs.
double Microseconds(double ns) {
  return std::round(ns / 10) / 100;
}

std::string KissText(const TLoadStep& step, const char* separator) {
  if (step.KissCodes.empty()) return "0";
  std::string text;
  for (const auto& [code, count] : step.KissCodes) {
    if (!text.empty()) text += separator;
    text += PrintableText(code) + ":" + std::to_string(count);
  }
  return text;
}

std::string Cell(const std::string& text, int width) {
  return text.size() >= static_cast<std::size_t>(width)
             ? " " + text
             : std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

std::string DistributionCells(const std::optional<TDistribution>& d, bool withMax) {
  const int cells = withMax ? 3 : 2;
  if (!d) {
    std::string text;
    for (int i = 0; i < cells; ++i) text += Cell("-", 8);
    return text;
  }
  std::string text = Cell(Fixed(d->MedianNs / 1000, 2), 8) + Cell(Fixed(d->P99Ns / 1000, 2), 8);
  if (withMax) text += Cell(Fixed(d->MaxNs / 1000, 2), 8);
  return text;
}

double InterleavedShare(const TLoadStep& step) {
  return step.Pairs == 0
             ? 0
             : 100.0 * static_cast<double>(step.PairsInterleaved) / static_cast<double>(step.Pairs);
}

TJson DistributionJson(const std::optional<TDistribution>& d) {
  if (!d) return nullptr;
  return {{"median", Microseconds(d->MedianNs)},
          {"p99", Microseconds(d->P99Ns)},
          {"max", Microseconds(d->MaxNs)}};
}

// What the table's reader needs to know beside the rows.
void WriteNotes(const TLoadResult& result, std::ostream& out) {
  const TLoadReport& report = result.Report;
  if (report.Sources > 1 && report.SourceAddresses == 1) {
    out << "The server saw one address: the sources differ by port only, so its per-address "
           "rate limits apply to all of them.\n";
  }
  if (result.Plan.Interleaved) {
    std::uint64_t pairs = 0, answered = 0;
    for (const TLoadStep& step : report.Steps) {
      pairs += step.Pairs;
      answered += step.PairsInterleaved;
    }
    if (pairs > 0 && answered == 0) {
      out << "The server answered no pair interleaved (basic mode only): no TX error.\n";
    }
  }
  out << "Stopped: " << LoadStopText(report, result.Plan) << '\n';
}

}  // namespace

std::string LoadTableRow(const TLoadStep& step, bool interleaved) {
  std::string row = Cell(Fixed(step.RateAsked, 0), 8) + Cell(Fixed(step.RateAchieved, 0), 8) +
                    Cell(std::to_string(step.Replies), 9) + Cell(Fixed(step.LossPercent(), 2), 7) +
                    Cell(std::to_string(step.Late), 6) + Cell(KissText(step, ","), 7) +
                    Cell(std::to_string(step.Invalid), 8) + DistributionCells(step.TxRx, true) +
                    DistributionCells(step.Rtt, false);
  if (interleaved) {
    row += Cell(std::to_string(step.Pairs), 8) + Cell(Fixed(InterleavedShare(step), 1), 7) +
           DistributionCells(step.TxError, true);
  }
  return row;
}

void WriteLoadTable(const TLoadResult& result, std::ostream& out) {
  const TLoadReport& report = result.Report;
  out << "Load on " << PrintableText(result.Host) << " (" << report.AddressText << " port "
      << report.Port << ") from " << report.Sources << " sources on " << report.SourceAddresses
      << (report.SourceAddresses == 1 ? " address" : " addresses") << '\n';
  out << "                                                     TX - RX (µs)            RTT (µs)";
  if (result.Plan.Interleaved) out << "               interleaved  TX error (µs)";
  out << '\n';
  out << " asked/s  sent/s  replies loss %  late    KoD invalid  median     p99     max  "
         "median     p99";
  if (result.Plan.Interleaved) out << "   pairs  int. %  median     p99     max";
  out << '\n';
  for (const TLoadStep& step : report.Steps) {
    out << LoadTableRow(step, result.Plan.Interleaved) << '\n';
  }
  WriteNotes(result, out);
}

void WriteLoadJson(const TLoadResult& result, std::ostream& out) {
  const TLoadReport& report = result.Report;
  TJson steps = TJson::array();
  for (const TLoadStep& step : report.Steps) {
    TJson kod = TJson::object();
    for (const auto& [code, count] : step.KissCodes) kod[code] = count;
    TJson interleaved = nullptr;
    if (step.Interleaved) {
      interleaved = {{"pairs", step.Pairs},
                     {"answered", step.PairsInterleaved},
                     {"tx_error_us", DistributionJson(step.TxError)}};
    }
    steps.push_back({{"rate_asked", step.RateAsked},
                     {"rate_achieved", std::round(step.RateAchieved * 10) / 10},
                     {"sent", step.Sent},
                     {"replies", step.Replies},
                     {"lost", step.Lost()},
                     {"loss_percent", std::round(step.LossPercent() * 1000) / 1000},
                     {"late", step.Late},
                     {"kod", kod},
                     {"invalid", step.Invalid},
                     {"unmatched", step.Unmatched},
                     {"tx_rx_us", DistributionJson(step.TxRx)},
                     {"rtt_us", DistributionJson(step.Rtt)},
                     {"interleaved", interleaved}});
  }
  TJson json = {
      {"server", {{"host", result.Host}, {"address", report.AddressText}, {"port", report.Port}}},
      {"sources", report.Sources},
      {"source_addresses", report.SourceAddresses},
      {"steps", steps},
      {"stop_reason", LoadStopText(report, result.Plan)}};
  out << json.dump(2, ' ', false, TJson::error_handler_t::replace) << '\n';
}

std::string LoadCsvText(const TLoadResult& result) {
  std::ostringstream out;
  out << "rate_asked,rate_achieved,sent,replies,lost,loss_percent,late,kod,invalid,unmatched,"
         "tx_rx_median_us,tx_rx_p99_us,tx_rx_max_us,rtt_median_us,rtt_p99_us,rtt_max_us,"
         "pairs,pairs_interleaved,tx_error_median_us,tx_error_p99_us,tx_error_max_us\n";
  const auto distribution = [&out](const std::optional<TDistribution>& d) {
    if (d) {
      out << ',' << Number(Microseconds(d->MedianNs)) << ',' << Number(Microseconds(d->P99Ns))
          << ',' << Number(Microseconds(d->MaxNs));
    } else {
      out << ",,,";
    }
  };
  for (const TLoadStep& step : result.Report.Steps) {
    out << Number(step.RateAsked) << ',' << Fixed(step.RateAchieved, 1) << ',' << step.Sent << ','
        << step.Replies << ',' << step.Lost() << ',' << Fixed(step.LossPercent(), 3) << ','
        << step.Late << ',' << (step.KissCodes.empty() ? "" : CsvField(KissText(step, ";"))) << ','
        << step.Invalid << ',' << step.Unmatched;
    distribution(step.TxRx);
    distribution(step.Rtt);
    if (step.Interleaved) {
      out << ',' << step.Pairs << ',' << step.PairsInterleaved;
    } else {
      out << ",,";
    }
    distribution(step.TxError);
    out << '\n';
  }
  return std::move(out).str();
}
