#pragma once
// The system's own text for an error number: an errno value, or a Windows or Winsock error
// code; empty when the system has none.
#include <string>

std::string SystemErrorText(int errorCode);
