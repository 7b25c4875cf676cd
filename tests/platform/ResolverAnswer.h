#pragma once

// A resolver's answer made by hand, for the tests of firstIPv4Address on Linux
// and on Windows: an IPv6 entry, then 192.168.10.7, then 10.0.0.5. The
// system's socket headers come first (netdb.h and arpa/inet.h, or ws2tcpip.h).
struct ResolverAnswer {
    ResolverAnswer()
    {
        v6.sin6_family = AF_INET6;
        a.sin_family = b.sin_family = AF_INET;
        inet_pton(AF_INET, "192.168.10.7", &a.sin_addr);
        inet_pton(AF_INET, "10.0.0.5", &b.sin_addr);
        second.ai_family = AF_INET;
        second.ai_addr = reinterpret_cast<sockaddr*>(&b);
        first.ai_family = AF_INET;
        first.ai_addr = reinterpret_cast<sockaddr*>(&a);
        first.ai_next = &second;
        ipv6.ai_family = AF_INET6;
        ipv6.ai_addr = reinterpret_cast<sockaddr*>(&v6);
        ipv6.ai_next = &first;
    }
    ResolverAnswer(const ResolverAnswer&) = delete;
    ResolverAnswer& operator=(const ResolverAnswer&) = delete;

    sockaddr_in6 v6{};
    sockaddr_in a{}, b{};
    addrinfo second{}, first{}, ipv6{};
};
