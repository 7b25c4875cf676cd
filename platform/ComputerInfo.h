#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct addrinfo;

// This computer's name and IPv4 address, as the console reports them to head
// office: the short host name and the first IPv4 address the resolver lists
// for it. Nothing is cached here.
namespace platform {

// The longest computer name (a NetBIOS name).
inline constexpr std::size_t kMaxComputerName = 15;

// The computer name for a host name: up to its first dot, at most 15
// characters, case kept.
std::string computerNameFromHostName(std::string_view hostName);

// The host name of this machine; empty when the system cannot give it.
std::string localHostName();

// The computer name of this machine (GetComputerNameA on Windows, the host
// name cut as above elsewhere); empty when the system cannot give it.
std::string localComputerName();

// The first IPv4 address in a resolver's answer, in dotted decimal, in the
// order listed; entries of other families are passed over. "0.0.0.0" when the
// answer holds no IPv4 address.
std::string firstIPv4Address(const addrinfo* list);

// Resolves hostName (getaddrinfo, IPv4) and returns the first address listed.
// Throws std::runtime_error with the resolver's message when it fails.
std::string resolveFirstIPv4(const std::string& hostName);

// The first IPv4 address listed for this machine's own host name; throws as
// resolveFirstIPv4 does.
std::string localIPv4Address();

} // namespace platform
