#pragma once
// The sample store and its per-slot analysis as CSV: one header line and one row per slot
// 0 to 2499, values in microseconds, written so that they read back to the same doubles.
#include <string>

#include "run_result.h"

inline constexpr const char* CsvHeader =
    "slot,send_us,receive_us,ref_mid_us,server_rx_us,server_tx_us,server_diff_us,"
    "client_diff_us,rx_offset_us,tx_offset_us";

std::string CsvText(const TRunResult& result);
