#pragma once
// The four result charts of a run drawn into one PNG image, without a display. Builds
// without Qt have no charts and say so.
#include <string>

#include "timestamp_run.h"

// Whether this build can draw charts.
bool ChartsAvailable();
// Refills the charts from the test's sample store and saves them; returns an error text,
// empty on success.
std::string WriteChartsPng(const TTimestampTest& test, const std::string& path);
