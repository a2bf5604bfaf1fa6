#pragma once

#include "engine/string.h"

class sockstream;

// Whether a password may go over stream, which carries no TLS: always to a
// server on this machine (loopback), else only when the user says so when
// asked. server names the host in the question.
bool maysendplain(sockstream& stream, const String& server);
