#pragma once
// A load ramp's report: the plain table (one row per step, why it stopped last), one JSON
// object with the key names that scripts rely on, and CSV with one row per step.
#include <ostream>
#include <string>

#include "load_plan.h"
#include "load_ramp.h"

struct TLoadResult {
  std::string Host;  // as typed
  const TLoadPlan& Plan;
  const TLoadReport& Report;
};

void WriteLoadTable(const TLoadResult& result, std::ostream& out);
// One row of the table, without the header: a progress line after each step.
std::string LoadTableRow(const TLoadStep& step, bool interleaved);
void WriteLoadJson(const TLoadResult& result, std::ostream& out);
std::string LoadCsvText(const TLoadResult& result);
