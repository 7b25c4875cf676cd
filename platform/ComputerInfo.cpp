/*
 * Gives this machine's host name, computer name and first IPv4 address on Windows and POSIX. On
 * Windows each call that touches sockets opens its own WinsockSession, whose constructor starts
 * Winsock and whose destructor stops it. hostNameNoStartup assumes Winsock is already up.
 * localIPv4Address holds one session across the name lookup and the resolve, and resolveFirstIPv4
 * opens a second, nested one, which Winsock counts.
 */
#include "platform/ComputerInfo.h"

#include <cstring>
#include <stdexcept>

#ifdef _WIN32
#  ifndef NOMINMAX
#    define NOMINMAX
#  endif
#  include <winsock2.h>
#  include <ws2tcpip.h>
#  include <windows.h>
#else
#  include <arpa/inet.h>
#  include <cerrno>
#  include <climits>
#  include <netdb.h>
#  include <netinet/in.h>
#  include <sys/socket.h>
#  include <unistd.h>
#endif

namespace platform {
namespace {

#ifdef _WIN32
// Winsock must be started for each use and stopped after it.
class WinsockSession
{
public:
    WinsockSession()
    {
        WSADATA data;
        // WSAStartup returns its error code directly rather than through WSAGetLastError; 2.2 is
        // the requested Winsock version.
        if (const int rc = WSAStartup(MAKEWORD(2, 2), &data); rc != 0)
            throw std::runtime_error("Winsock could not be started (error " + std::to_string(rc) + ")");
    }
    ~WinsockSession() { WSACleanup(); }
    WinsockSession(const WinsockSession&) = delete;
    WinsockSession& operator=(const WinsockSession&) = delete;
};
#endif

std::string hostNameNoStartup()
{
    // Gets 257 zeroed bytes but tells gethostname only 256, so a name cut off without a terminator
    // still ends in NUL; the next assignment makes sure of it.
    char buf[256 + 1] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0)
        return {};
    buf[sizeof buf - 1] = '\0';
    return buf;
}

} // namespace

std::string computerNameFromHostName(std::string_view hostName)
{
    // Example: "pos01.store.lan" gives "pos01", and "abcdefghijklmnopq.lan" gives
    // "abcdefghijklmno" after the 15-character cut.
    const auto dot = hostName.find('.');
    if (dot != std::string_view::npos)
        hostName = hostName.substr(0, dot);
    return std::string(hostName.substr(0, kMaxComputerName));
}

std::string localHostName()
{
#ifdef _WIN32
    // A failed Winsock start becomes an empty name, the same result as a host name the system
    // cannot give, rather than an exception.
    try {
        WinsockSession ws;
        return hostNameNoStartup();
    } catch (const std::runtime_error&) {
        return {};
    }
#else
    return hostNameNoStartup();
#endif
}

std::string localComputerName()
{
#ifdef _WIN32
    char buf[kMaxComputerName + 1] = {};
    // Goes in as the buffer size (16) and comes back as the name's length without the NUL.
    DWORD size = sizeof buf;
    if (!GetComputerNameA(buf, &size))
        return {};
    return std::string(buf, size);
#else
    return computerNameFromHostName(localHostName());
#endif
}

std::string firstIPv4Address(const addrinfo* list)
{
    for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || !ai->ai_addr)
            continue;
        const auto* sin = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
        const auto* b = reinterpret_cast<const unsigned char*>(&sin->sin_addr);
        return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "."
            + std::to_string(b[3]);
    }
    return "0.0.0.0";
}

std::string resolveFirstIPv4(const std::string& hostName)
{
#ifdef _WIN32
    WinsockSession ws;
#endif
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM; // one entry per address, not one per socket type
    addrinfo* list = nullptr;
    const int rc = ::getaddrinfo(hostName.c_str(), nullptr, &hints, &list);
    if (rc != 0) {
#ifdef _WIN32
        throw std::runtime_error(gai_strerrorA(rc));
#else
        // EAI_SYSTEM means the real cause is in errno.
        if (rc == EAI_SYSTEM)
            throw std::runtime_error(std::strerror(errno));
        throw std::runtime_error(::gai_strerror(rc));
#endif
    }
    std::string first;
    // to_string may throw bad_alloc; the list is freed before the exception goes on.
    try {
        first = firstIPv4Address(list);
    } catch (...) {
        ::freeaddrinfo(list);
        throw;
    }
    ::freeaddrinfo(list);
    return first;
}

std::string localIPv4Address()
{
#ifdef _WIN32
    // hostNameNoStartup needs Winsock started; a failed start here throws runtime_error, unlike
    // localHostName.
    WinsockSession ws; // keeps Winsock up across both calls
#endif
    return resolveFirstIPv4(hostNameNoStartup());
}

} // namespace platform
