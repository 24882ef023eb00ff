#include "probe_flights.h"

#include <thread>

void TProbeFlight::WhenDone(std::function<void()> onDone) {
  {
    const std::lock_guard guard(Lock);
    if (!Result) {
      Waiting.push_back(std::move(onDone));
      return;
    }
  }
  onDone();
}

bool TProbeFlight::Done() const {
  const std::lock_guard guard(Lock);
  return Result.has_value();
}

void TProbeFlight::Finish(TProbeOutcome outcome) {
  std::vector<std::function<void()>> waiting;
  {
    const std::lock_guard guard(Lock);
    Result = std::move(outcome);
    waiting.swap(Waiting);
  }
  for (const auto& onDone : waiting) onDone();
}

TProbeFlights::~TProbeFlights() {
  WaitIdle();
}

void TProbeFlights::WaitIdle() {
  std::unique_lock guard(Lock);
  Changed.wait(guard, [this] { return Running.empty(); });
}

std::shared_ptr<TProbeFlight> TProbeFlights::Join(
    const std::string& target, const std::string& module, std::function<TProbeOutcome()> work,
    std::function<void(const TProbeOutcome&)> finished) {
  const std::string key = module + '\n' + target;
  const std::lock_guard guard(Lock);
  if (const auto running = Running.find(key); running != Running.end()) return running->second;
  if (static_cast<int>(Running.size()) >= MaxConcurrent) return nullptr;
  auto flight = std::make_shared<TProbeFlight>();
  Running.emplace(key, flight);
  std::thread([this, flight, key, target, work = std::move(work), finished = std::move(finished)] {
    Fly(flight, key, target, work, finished);
  }).detach();
  return flight;
}

void TProbeFlights::Fly(std::shared_ptr<TProbeFlight> flight, const std::string& key,
                        const std::string& target, const std::function<TProbeOutcome()>& work,
                        const std::function<void(const TProbeOutcome&)>& finished) {
  {
    std::unique_lock guard(Lock);
    Changed.wait(guard, [&] { return !BusyTargets.contains(target); });
    BusyTargets.insert(target);
  }
  TProbeOutcome outcome = work();
  finished(outcome);
  {
    const std::lock_guard guard(Lock);
    BusyTargets.erase(target);
    Running.erase(key);
    flight->Finish(std::move(outcome));
    // Under the lock: the destructor, which waits for this, cannot return before it is done.
    Changed.notify_all();
  }
}

int TProbeFlights::InFlight() const {
  const std::lock_guard guard(Lock);
  return static_cast<int>(Running.size());
}
