#pragma once
// The sample store and its per-slot analysis as CSV: one header line and one row per slot
// 0 to 2499, values in microseconds, written so that they read back to the same doubles. A run
// with interleaved pairs has one column more: the TX error in nanoseconds, empty for a pair
// that was not answered interleaved.
#include <ostream>
#include <string>

#include "run_result.h"

inline constexpr const char* CsvHeader =
    "slot,send_us,receive_us,ref_mid_us,server_rx_us,server_tx_us,server_diff_us,"
    "client_diff_us,rx_offset_us,tx_offset_us";
inline constexpr const char* CsvTxErrorColumn = "tx_error_ns";

std::string CsvText(const TRunResult& result);
