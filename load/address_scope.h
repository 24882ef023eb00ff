#pragma once
// Where a load ramp may go without the user's word that they run the server: loopback,
// private (RFC 1918, fc00::/7) and link-local addresses. Anything else is public.
#include "ip_address.h"

bool IsLoopbackAddress(const TIpAddress& address);
// Loopback, private or link-local.
bool IsNonPublicAddress(const TIpAddress& address);
