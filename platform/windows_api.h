#pragma once
// The Windows API as every Windows file here includes it, in place of <windows.h> and the
// Winsock headers (Windows only): the lean <windows.h>, without its min and max macros and
// without the seldom used APIs whose A/W name macros would rename names of ours (the printer
// API's SetPort would rename TUdpClient::SetPort), with Winsock 2.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>
