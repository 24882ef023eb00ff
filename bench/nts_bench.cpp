// NTS's cost to the client per exchange: sealing one request and opening its reply, as a run
// does it (one cookie spent, one back, the pool full). CPU time per pair.
#include <benchmark/benchmark.h>

#include <span>
#include <vector>

#include "nts_server_codec.h"
#include "nts_session.h"

using namespace nts;

namespace {

// The Unique Identifier fixed, so that one reply prepared before the loop answers every
// request; the nonce from the system's generator, as in a run.
TRandomSource FixedIdRandom() {
  return [system = SystemRandom()](std::span<std::uint8_t> bytes) {
    if (bytes.size() == UniqueIdentifierSize) {
      for (auto& byte : bytes) byte = 0x42;
    } else {
      system(bytes);
    }
  };
}

void BM_NtsSealRequestAndOpenReply(benchmark::State& state) {
  const TNtsKeys keys = PatternKeys();
  // chronyd's cookies are 100 bytes.
  std::vector<TCookie> cookies(CookiePoolTarget);
  for (TCookie& cookie : cookies) cookie.Size = 100;
  TNtsSession session(keys, cookies, FixedIdRandom());
  TNTPPacket header;
  header.LiVnMode = NTPClientRequestByte0;
  TNtsDatagram request;
  const std::size_t requestSize = session.SealRequest(header, request);
  const std::vector<std::uint8_t> reply =
      BuildNtsReply(std::span(request).first(requestSize), keys, {.Cookies = 1});
  TNTPPacket opened;
  if (session.OpenReply(reply, opened) != TNtsReplyCheck::Authentic) {
    state.SkipWithError("the prepared reply does not open");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(session.SealRequest(header, request));
    benchmark::DoNotOptimize(session.OpenReply(reply, opened));
  }
  if (session.Cookies().Size() != CookiePoolTarget) state.SkipWithError("the pool ran down");
}
BENCHMARK(BM_NtsSealRequestAndOpenReply);

}  // namespace

BENCHMARK_MAIN();
