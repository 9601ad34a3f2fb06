// Measures how many 4 KiB write + fdatasync rounds per second a folder's disk completes,
// appending to one file as a write-ahead log does. Usage: hoops-fsync-rate DIR [SECONDS]
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIR [SECONDS]\n", argv[0]);
        return 2;
    }
    std::string path = std::string(argv[1]) + "/fsync-rate.tmp";
    double seconds = argc > 2 ? std::atof(argv[2]) : 5.0;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        std::perror(path.c_str());
        return 1;
    }
    char block[4096];
    for (size_t i = 0; i < sizeof block; ++i) block[i] = static_cast<char>(i * 31);
    auto start = std::chrono::steady_clock::now();
    long rounds = 0;
    double elapsed = 0;
    do {
        if (write(fd, block, sizeof block) != static_cast<ssize_t>(sizeof block) ||
            fdatasync(fd) != 0) {
            std::perror(path.c_str());
            return 1;
        }
        ++rounds;
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (elapsed < seconds);
    close(fd);
    unlink(path.c_str());
    std::printf("%.0f\n", rounds / elapsed);
    return 0;
}
