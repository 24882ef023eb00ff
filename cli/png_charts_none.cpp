#include "png_charts.h"

bool ChartsAvailable() {
  return false;
}

std::string WriteChartsPng(const TTimestampTest&, const std::string&) {
  return ChartsMissingText;
}
