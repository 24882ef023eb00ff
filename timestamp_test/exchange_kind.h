#pragma once
// The kinds of exchange: how a call asks a server for the reply that goes into the sample
// store. Chosen per server; the run loop, the store and the analyses are the same for all.
// Every kind sends its requests through the server's link (server_link.h), so a way of
// protecting requests on the wire combines with each of them.
enum class TExchangeKind {
  Plain,            // the call's request, the same bytes for both servers
  InterleavedPair,  // requests A and B (pair_exchange.h); A's reply is the call's reply
};
