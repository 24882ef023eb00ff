#include "http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "printable_text.h"
#include "server_argument.h"

namespace {

using TClock = std::chrono::steady_clock;

// One request on a connection: what the service was asked, and the probe it waits for.
struct TRequestState {
  std::size_t HeadBytes = 0;
  std::optional<TPendingProbe> Pending;
};

// A connection's socket, and since when it waits for a request to arrive whole (none while
// one is being answered).
struct TConnectionWatch {
  MHD_socket Socket = MHD_INVALID_SOCKET;
  std::optional<TClock::time_point> WaitingSince;
};

// A suspended scrape, resumed once: by the end of its probe or by its deadline, whichever
// comes first. The later one must not touch the connection, which may be gone by then.
class TSuspension {
 public:
  explicit TSuspension(MHD_Connection* connection) : Connection(connection) {}
  void Resume() {
    const std::lock_guard guard(Lock);
    if (Resumed) return;
    Resumed = true;
    MHD_resume_connection(Connection);
  }

 private:
  std::mutex Lock;
  MHD_Connection* const Connection;
  bool Resumed = false;
};

MHD_Result CollectQuery(void* cls, enum MHD_ValueKind, const char* key, size_t keySize,
                        const char* value, size_t valueSize) {
  auto& query = *static_cast<std::vector<TQueryParameter>*>(cls);
  query.push_back({std::string(key, keySize), value ? std::string(value, valueSize) : ""});
  return MHD_YES;
}

MHD_Result CountHead(void* cls, enum MHD_ValueKind, const char*, size_t keySize, const char*,
                     size_t valueSize) {
  *static_cast<std::size_t*>(cls) += keySize + valueSize + 4;  // ": " and CR LF
  return MHD_YES;
}

MHD_Result Send(MHD_Connection* connection, const THttpAnswer& answer, bool head) {
  MHD_Response* response = MHD_create_response_from_buffer(
      head ? 0 : answer.Body.size(), const_cast<char*>(answer.Body.data()), MHD_RESPMEM_MUST_COPY);
  if (!response) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.ContentType.c_str());
  const MHD_Result queued =
      MHD_queue_response(connection, static_cast<unsigned>(answer.Status), response);
  MHD_destroy_response(response);
  return queued;
}

}  // namespace

TListenAddress ParseListenAddress(const std::string& text) {
  // Port 0 (the system picks one) is for tests; the server form knows ports 1 to 65535.
  const bool anyPort = text.ends_with(":0");
  const auto listen = ParseServerArgument(anyPort ? text.substr(0, text.size() - 2) : text);
  if (!listen || (anyPort && listen->Port)) {
    throw std::invalid_argument("--listen " + PrintableText(text) + ": not ADDRESS:PORT");
  }
  in6_addr probe6{};
  in_addr probe4{};
  if (listen->Host != "localhost" && inet_pton(AF_INET, listen->Host.c_str(), &probe4) != 1 &&
      inet_pton(AF_INET6, listen->Host.c_str(), &probe6) != 1) {
    throw std::invalid_argument("--listen " + PrintableText(text) +
                                ": the address must be an IPv4 or IPv6 address or localhost");
  }
  return {listen->Host == "localhost" ? "127.0.0.1" : listen->Host,
          anyPort ? 0 : listen->Port.value_or(DefaultListenPort)};
}

struct THttpServer::TState {
  TExporterService& Service;
  MHD_Daemon* Daemon = nullptr;
  std::mutex WatchLock;
  std::map<MHD_Connection*, TConnectionWatch> Watches;
  std::mutex StopLock;
  std::condition_variable StopSignal;
  bool Stopping = false;
  std::multimap<TClock::time_point, std::shared_ptr<TSuspension>> Deadlines;  // under StopLock
  std::thread Sweeper;

  explicit TState(TExporterService& service) : Service(service) {}

  // Resumes suspended scrapes at their deadlines, and every quarter second cuts off the
  // connections whose request has not arrived whole in time.
  void Sweep() {
    constexpr auto every = std::chrono::milliseconds(250);
    std::unique_lock stop(StopLock);
    auto nextCut = TClock::now() + every;
    while (!Stopping) {
      StopSignal.wait_until(
          stop, Deadlines.empty() ? nextCut : std::min(nextCut, Deadlines.begin()->first));
      const auto now = TClock::now();
      while (!Deadlines.empty() && Deadlines.begin()->first <= now) {
        Deadlines.begin()->second->Resume();
        Deadlines.erase(Deadlines.begin());
      }
      if (now >= nextCut) {
        CutOffLateRequests(now);
        nextCut = now + every;
      }
    }
  }

  // Shutting the socket down makes the library close the connection itself. Under WatchLock,
  // which the library's close notice also takes, so that the socket is still the connection's.
  void CutOffLateRequests(TClock::time_point now) {
    const auto late = now - std::chrono::duration_cast<TClock::duration>(
                                std::chrono::duration<double>(RequestArrivalSeconds));
    const std::lock_guard guard(WatchLock);
    for (auto& [connection, watch] : Watches) {
      if (watch.WaitingSince && *watch.WaitingSince < late) {
        shutdown(watch.Socket, SHUT_RDWR);
        watch.WaitingSince.reset();
      }
    }
  }

  void ResumeAt(TClock::time_point deadline, std::shared_ptr<TSuspension> suspension) {
    {
      const std::lock_guard guard(StopLock);
      Deadlines.emplace(deadline, std::move(suspension));
    }
    StopSignal.notify_all();
  }

  void Waiting(MHD_Connection* connection, bool waiting) {
    const std::lock_guard guard(WatchLock);
    const auto found = Watches.find(connection);
    if (found == Watches.end()) return;
    if (waiting) {
      found->second.WaitingSince = TClock::now();
    } else {
      found->second.WaitingSince.reset();
    }
  }

  static void Notice(void* cls, MHD_Connection* connection, void**,
                     enum MHD_ConnectionNotificationCode code) {
    auto* state = static_cast<TState*>(cls);
    const std::lock_guard guard(state->WatchLock);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      const MHD_ConnectionInfo* info =
          MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      if (info) state->Watches[connection] = {info->connect_fd, TClock::now()};
    } else {
      state->Watches.erase(connection);
    }
  }

  static void Completed(void* cls, MHD_Connection* connection, void** context,
                        enum MHD_RequestTerminationCode) {
    delete static_cast<TRequestState*>(*context);
    *context = nullptr;
    static_cast<TState*>(cls)->Waiting(connection, true);
  }

  static MHD_Result Answer(void* cls, MHD_Connection* connection, const char* url,
                           const char* method, const char*, const char*, size_t* uploadSize,
                           void** context) {
    auto* state = static_cast<TState*>(cls);
    auto* request = static_cast<TRequestState*>(*context);
    const bool head = std::strcmp(method, MHD_HTTP_METHOD_HEAD) == 0;
    if (!request) {  // the head is in: the request line and the headers
      request = new TRequestState;
      *context = request;
      state->Waiting(connection, false);
      request->HeadBytes = std::strlen(url);
      MHD_get_connection_values_n(connection, MHD_GET_ARGUMENT_KIND, CountHead,
                                  &request->HeadBytes);
      if (request->HeadBytes > MaxRequestHeadBytes) {
        return Send(connection, {414, "text/plain; charset=utf-8", "request line too long\n"},
                    head);
      }
      std::size_t headers = 0;
      MHD_get_connection_values_n(connection, MHD_HEADER_KIND, CountHead, &headers);
      if (headers > MaxRequestHeadBytes) {
        return Send(connection, {431, "text/plain; charset=utf-8", "headers too large\n"}, head);
      }
      return MHD_YES;
    }
    if (*uploadSize != 0) {  // a body: nothing here takes one
      *uploadSize = 0;
      return MHD_YES;
    }
    if (request->Pending) {  // resumed: the probe is done or the scrape's deadline has come
      return Send(connection, state->Service.Finish(*request->Pending), head);
    }
    THttpRequest asked{method, url, {}, "", std::nullopt};
    MHD_get_connection_values_n(connection, MHD_GET_ARGUMENT_KIND, CollectQuery, &asked.Query);
    if (const char* accept =
            MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_ACCEPT)) {
      asked.Accept = accept;
    }
    if (const char* timeout = MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                          "X-Prometheus-Scrape-Timeout-Seconds")) {
      asked.ScrapeTimeout = timeout;
    }
    auto handled = state->Service.Handle(asked);
    if (auto* answer = std::get_if<THttpAnswer>(&handled)) return Send(connection, *answer, head);
    TPendingProbe& pending = std::get<TPendingProbe>(handled);
    if (pending.Flight->Done()) return Send(connection, state->Service.Finish(pending), head);
    request->Pending = pending;
    MHD_suspend_connection(connection);
    auto suspension = std::make_shared<TSuspension>(connection);
    state->ResumeAt(pending.Deadline, suspension);
    pending.Flight->WhenDone([suspension] { suspension->Resume(); });
    return MHD_YES;
  }
};

THttpServer::THttpServer(const TListenAddress& address, TExporterService& service)
    : State(std::make_unique<TState>(service)) {
  sockaddr_storage socket{};
  unsigned flags = MHD_USE_POLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME;
  if (address.Host.find(':') != std::string::npos) {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(socket);
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(static_cast<std::uint16_t>(address.Port));
    inet_pton(AF_INET6, address.Host.c_str(), &v6.sin6_addr);
    flags |= MHD_USE_IPv6;
  } else {
    auto& v4 = reinterpret_cast<sockaddr_in&>(socket);
    v4.sin_family = AF_INET;
    v4.sin_port = htons(static_cast<std::uint16_t>(address.Port));
    inet_pton(AF_INET, address.Host.c_str(), &v4.sin_addr);
  }
  State->Daemon = MHD_start_daemon(
      flags, 0, nullptr, nullptr, &TState::Answer, State.get(), MHD_OPTION_SOCK_ADDR,
      reinterpret_cast<sockaddr*>(&socket), MHD_OPTION_CONNECTION_LIMIT, MaxConnections,
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, MaxConnectionsPerAddress, MHD_OPTION_CONNECTION_TIMEOUT,
      IdleTimeoutSeconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
      static_cast<size_t>(4 * MaxRequestHeadBytes), MHD_OPTION_NOTIFY_COMPLETED, &TState::Completed,
      State.get(), MHD_OPTION_NOTIFY_CONNECTION, &TState::Notice, State.get(), MHD_OPTION_END);
  if (!State->Daemon) {
    throw std::runtime_error("cannot listen on " + address.Host + ":" +
                             std::to_string(address.Port) + ": " + std::strerror(errno));
  }
  State->Sweeper = std::thread([state = State.get()] { state->Sweep(); });
}

THttpServer::~THttpServer() {
  {
    const std::lock_guard guard(State->StopLock);
    State->Stopping = true;
  }
  State->StopSignal.notify_all();
  State->Sweeper.join();
  MHD_stop_daemon(State->Daemon);
}

int THttpServer::Port() const {
  const MHD_DaemonInfo* info = MHD_get_daemon_info(State->Daemon, MHD_DAEMON_INFO_BIND_PORT);
  return info ? info->port : 0;
}
