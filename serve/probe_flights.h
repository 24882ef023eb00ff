#pragma once
// The probes under way, each on a thread of its own. A scrape of a module and target that is
// being probed joins that probe and gets its outcome; probes of the same target with other
// modules wait for each other, so that a server never sees two at once; and no more than a
// set number run at a time (a scrape beyond is refused at once, not queued).
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "probe_run.h"

class TProbeFlight {
 public:
  // Calls onDone once the outcome is there: at once, on this thread, when it already is;
  // otherwise on the probe's thread.
  void WhenDone(std::function<void()> onDone);
  bool Done() const;
  // The outcome; only once Done.
  const TProbeOutcome& Outcome() const { return *Result; }

 private:
  friend class TProbeFlights;
  void Finish(TProbeOutcome outcome);

  mutable std::mutex Lock;
  std::optional<TProbeOutcome> Result;
  std::vector<std::function<void()>> Waiting;
};

class TProbeFlights {
 public:
  explicit TProbeFlights(int maxConcurrent) : MaxConcurrent(maxConcurrent) {}
  // Waits for every probe under way.
  ~TProbeFlights();
  TProbeFlights(const TProbeFlights&) = delete;
  TProbeFlights& operator=(const TProbeFlights&) = delete;

  // The probe of module on target under way, or a new one that runs work and then finished
  // (with the outcome, before scrapes that wait get it); null when MaxConcurrent probes are
  // under way already.
  std::shared_ptr<TProbeFlight> Join(const std::string& target, const std::string& module,
                                     std::function<TProbeOutcome()> work,
                                     std::function<void(const TProbeOutcome&)> finished);
  int InFlight() const;
  // Returns once no probe is under way.
  void WaitIdle();

 private:
  void Fly(std::shared_ptr<TProbeFlight> flight, const std::string& key, const std::string& target,
           const std::function<TProbeOutcome()>& work,
           const std::function<void(const TProbeOutcome&)>& finished);

  const int MaxConcurrent;
  mutable std::mutex Lock;
  std::condition_variable Changed;
  std::map<std::string, std::shared_ptr<TProbeFlight>> Running;  // by module and target
  std::set<std::string> BusyTargets;                             // being probed now
};
