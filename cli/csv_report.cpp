#include "csv_report.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <string>

namespace {

void WriteNumber(std::ostream& out, double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out << ',';
  out.write(text, end - text);
}

}  // namespace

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

std::string WriteCsvFile(const TRunResult& result, const std::string& path) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) {
    WriteCsv(result, file);
    file.close();
  }
  if (!file) return "Cannot write " + path + ": " + std::strerror(errno);
  return {};
}
