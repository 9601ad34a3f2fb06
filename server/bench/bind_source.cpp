// Preloaded into a load generator that cannot choose its source address (wrk): every IPv4
// connect() is made from the address in HOOPS_BIND_SOURCE, so that the server sees the
// flood come from one client of its own.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>

extern "C" int connect(int fd, const sockaddr* address, socklen_t length) {
    using Connect = int (*)(int, const sockaddr*, socklen_t);
    static auto real = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
    const char* source = std::getenv("HOOPS_BIND_SOURCE");
    if (source && address && address->sa_family == AF_INET) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (inet_pton(AF_INET, source, &local.sin_addr) == 1 &&
            bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            return -1;  // errno from bind
        }
    }
    return real(fd, address, length);
}
