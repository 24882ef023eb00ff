#include "png_charts.h"

std::string ChartsProblem() {
  return ChartsMissingText;
}

std::string RenderChartsPng(const TTimestampTest&, std::string&) {
  return ChartsMissingText;
}
