// Computer name and address on their Win32 calls (GetComputerNameA, Winsock).
#include "platform/ComputerInfo.h"

// Winsock before windows.h, which the support header brings.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "ResolverAnswer.h"
#include "WinTestSupport.h"

#include <doctest/doctest.h>

#include <cctype>
#include <stdexcept>

namespace {

std::string upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool isDottedIPv4(const std::string& text)
{
    in_addr addr{};
    return inet_pton(AF_INET, text.c_str(), &addr) == 1;
}

} // namespace

TEST_CASE("the computer name is the NetBIOS name of the host")
{
    const std::string name = platform::localComputerName();
    REQUIRE(!name.empty());
    CHECK(name.size() <= platform::kMaxComputerName);
    // Windows gives the host name, cut to 15 characters, in its own case.
    const std::string host = platform::localHostName();
    REQUIRE(!host.empty());
    CHECK(upper(name) == upper(platform::computerNameFromHostName(host)));
    char env[64] = {};
    if (GetEnvironmentVariableA("COMPUTERNAME", env, sizeof env) > 0)
        CHECK(name == env);
}

TEST_CASE("addresses come from the resolver in its order, IPv4 only")
{
    CHECK(platform::resolveFirstIPv4("localhost") == "127.0.0.1");
    CHECK(platform::resolveFirstIPv4("10.20.30.40") == "10.20.30.40");
    CHECK_THROWS_AS(platform::resolveFirstIPv4("::1"), std::runtime_error);

    ResolverAnswer answer;
    CHECK(platform::firstIPv4Address(&answer.ipv6) == "192.168.10.7");
    answer.ipv6.ai_next = nullptr;
    CHECK(platform::firstIPv4Address(&answer.ipv6) == "0.0.0.0");
}

TEST_CASE("this machine's address is its host name's first address")
{
    std::string expected;
    try {
        expected = platform::resolveFirstIPv4(platform::localHostName());
    } catch (const std::runtime_error& e) {
        CHECK_THROWS_AS(platform::localIPv4Address(), std::runtime_error);
        MESSAGE("this machine's host name does not resolve: " << e.what());
        return;
    }
    const std::string got = platform::localIPv4Address();
    CHECK(got == expected);
    CHECK(isDottedIPv4(got));
    // Winsock is stopped again after each call: the next one starts it anew.
    CHECK(platform::localIPv4Address() == got);
}
