#pragma once
// The plain C interface of the chart renderer module, which the Qt-free ntpprobe-cli loads
// at run time for --png: the five result series (six with the TX error histogram) in, the
// bytes of a PNG image out. Nothing but plain data crosses it, so that the module and the
// program share no C++ types. The module and the program come in separate packages: the
// interface carries a version, and the program uses no module of another version.
#include <cstddef>

#include "ui_sinks.h"

extern "C" {

struct TPngSeries {
  const TChartPoint* Points;
  std::size_t Count;
};

// Receives the whole PNG image in one call.
using TPngSink = void (*)(void* context, const unsigned char* bytes, std::size_t size);

// Draws the series (count of them, in the order TTimestampTest::ShowResults fills them, then
// for a run with interleaved pairs the TX error histogram of FillTxErrorSeries) into the four
// charts, or five, and hands them to sink as a PNG image. Returns 0, or non-zero with a
// message in error (at most errorSize bytes, with its terminating zero).
using TRenderChartsPng = int (*)(const TPngSeries* series, std::size_t count, TPngSink sink,
                                 void* context, char* error, std::size_t errorSize);

// The module's interface version.
using TChartsInterfaceVersion = int (*)();
}

// Raised with every change of the functions above. Modules from before versions were
// counted have no version function, and are of version 1.
inline constexpr int ChartsInterfaceVersion = 3;
inline constexpr const char* ChartsInterfaceVersionSymbol = "NtpprobeChartsInterfaceVersion";
inline constexpr const char* RenderChartsPngSymbol = "NtpprobeRenderChartsPng";
inline constexpr std::size_t ResultSeriesCount = 5;
inline constexpr std::size_t WithTxErrorSeriesCount = 6;
