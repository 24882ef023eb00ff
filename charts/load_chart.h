#pragma once
// The picture of a load ramp: its loss, and the server's TX - RX and TX error (median and
// 99th percentile), against the asked request rate on a logarithmic axis; two charts one above
// the other in one image of LoadChartWidth x LoadChartHeight. A QApplication must exist
// (offscreen is enough).
#include <QImage>
#include <vector>

#include "png_renderer_interface.h"

// The height of the loss chart at the image's top; the server's chart takes the rest.
inline constexpr int LossChartHeight = 300;

QImage RenderLoadChart(const std::vector<TLoadChartStep>& steps, bool withTxError);
