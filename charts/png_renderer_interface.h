#pragma once
// The plain C interface of the chart renderer module, which the Qt-free ntpprobe-cli loads
// at run time for --png: the five result series in, a PNG file out. Nothing but plain data
// crosses it, so that the module and the program share no C++ types.
#include <cstddef>

#include "ui_sinks.h"

extern "C" {

struct TPngSeries {
  const TChartPoint* Points;
  std::size_t Count;
};

// Draws the series (count of them, in the order TTimestampTest::ShowResults fills them, then
// for a run with interleaved pairs the TX error histogram of FillTxErrorSeries) into the four
// charts, or five, and saves them as a PNG image at path. Returns 0, or non-zero with a
// message in error (at most errorSize bytes, with its terminating zero).
using TRenderChartsPng = int (*)(const TPngSeries* series, std::size_t count, const char* path,
                                 char* error, std::size_t errorSize);
}

inline constexpr const char* RenderChartsPngSymbol = "NtpprobeRenderChartsPng";
inline constexpr std::size_t ResultSeriesCount = 5;
inline constexpr std::size_t WithTxErrorSeriesCount = 6;
