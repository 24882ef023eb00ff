#include "csv_report.h"

#include <charconv>
#include <sstream>
#include <string>

namespace {

void WriteNumber(std::ostream& out, double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out << ',';
  out.write(text, end - text);
}

void WriteCsv(const TRunResult& result, std::ostream& out) {
  const TRunAnalysis& r = result.Analysis;
  const TSampleView& s = result.Samples;
  const TInterleavedValues* pairs = result.Interleaved;
  out << CsvHeader << (pairs ? std::string(",") + CsvTxErrorColumn : "") << '\n';
  for (int i = 0; i < SampleCount; ++i) {
    out << i;
    for (const double value :
         {s.SendTimes[i], s.ReceiveTimes[i], s.RefMidTimes[i], s.ServerRXTimes[i],
          s.ServerTXTimes[i], r.ServerDiffs[i], r.ClientDiffs[i], r.RXOffsets[i], r.TXOffsets[i]}) {
      WriteNumber(out, value);
    }
    if (pairs) {
      out << ',';
      if (pairs->Answered[i]) out << pairs->TxErrorNs[i];
    }
    out << '\n';
  }
}

}  // namespace

std::string CsvText(const TRunResult& result) {
  std::ostringstream text;
  WriteCsv(result, text);
  return std::move(text).str();
}
