#pragma once

#include "engine/descriptor.h"
#include "net/endpoint.h"

// Where a Gopher item is fetched from. A host field "gophers://HOST" means
// TLS from the first byte (so an item keeps saying it in its descriptor);
// "gopher://HOST" or a bare host is plain. The port is the item's.
Endpoint gopherendpoint(const ItemAddress& address);

// What protected the last connection to the item's server this run, in
// words; empty before one was made.
String gopherprotection(const ItemAddress& address);

// For an item line of a menu that came over TLS from server: an item on the
// same host and port is that server's too, and goes over TLS as well (its
// host field gains the scheme). Others are left as they are.
void inherittls(String& descriptor, const Endpoint& server);
