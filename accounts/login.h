#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The most bytes a value of the user's profile keeps.
inline constexpr std::size_t profilebytes = 255;

// Logs the user in to the account server: asks name and password, fetches the
// profile into the user identity and registers the user as online. 1 when the
// user is logged in at the end, 0 when the login was cancelled or failed.
int account_login();

// The local address of the account-server connection as the LOGIN command
// writes it: the four bytes in network order read as a little-endian number.
std::uint32_t loginaddress(const std::array<std::uint8_t, 4>& address);
