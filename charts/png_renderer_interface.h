#pragma once
// The plain C interface of the chart renderer module, which the Qt-free ntpprobe-cli loads
// at run time for --png: the five result series of a run (six with the TX error histogram),
// or the steps of a load ramp, in; the bytes of a PNG image out. Nothing but plain data crosses it,
// so that the module and the program share no C++ types. The module and the program come in
// separate packages: the interface carries a version, and the program uses no module of another
// version.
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

// One step of a load ramp as its chart draws it. Times in microseconds; NaN where the step
// has no such value (no valid reply, no pair answered interleaved).
struct TLoadChartStep {
  double RateAsked;  // requests a second
  double LossPercent;
  double TxRxMedianUs;
  double TxRxP99Us;
  double TxErrorMedianUs;
  double TxErrorP99Us;
};

// Draws the ramp's chart (the TX error lines only when withTxError is non-zero) and hands it
// to sink as a PNG image. Returns 0, or non-zero with a message in error, as above.
using TRenderLoadPng = int (*)(const TLoadChartStep* steps, std::size_t count, int withTxError,
                               TPngSink sink, void* context, char* error, std::size_t errorSize);

// The module's interface version.
using TChartsInterfaceVersion = int (*)();
}

// Raised with every change of the functions above. Modules from before versions were
// counted have no version function, and are of version 1.
inline constexpr int ChartsInterfaceVersion = 4;
inline constexpr const char* ChartsInterfaceVersionSymbol = "NtpprobeChartsInterfaceVersion";
inline constexpr const char* RenderChartsPngSymbol = "NtpprobeRenderChartsPng";
inline constexpr const char* RenderLoadPngSymbol = "NtpprobeRenderLoadPng";
inline constexpr std::size_t ResultSeriesCount = 5;
// The load ramp's image: its two charts one above the other.
inline constexpr int LoadChartWidth = 900;
inline constexpr int LoadChartHeight = 760;
inline constexpr std::size_t WithTxErrorSeriesCount = 6;
