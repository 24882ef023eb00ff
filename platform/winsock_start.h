#pragma once
// Winsock must be started before its first use in the process (Windows only). Every socket
// function of ours calls this first: the first call starts it, and it stays started until
// exit. Throws ESocketError when Winsock cannot start.
void StartWinsock();
