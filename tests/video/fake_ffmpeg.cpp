// A stand-in for FFmpeg in the child-process tests: writes a number of bytes to its
// standard output and to its standard error, sleeps, and exits with a given code.
// Usage: fake_ffmpeg OUT_BYTES ERR_BYTES SLEEP_MS EXIT_CODE
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 5) {
        return 99;
    }
    const long out = std::atol(argv[1]);
    const long err = std::atol(argv[2]);
    // Letters only, so no line-end translation can change the byte count.
    for (long i = 0; i < out; ++i) {
        std::fputc('a' + int(i % 26), stdout);
    }
    std::fflush(stdout);
    for (long i = 0; i < err; ++i) {
        std::fputc('A' + int((i / 100) % 26), stderr);
    }
    std::fflush(stderr);
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(argv[3])));
    return std::atoi(argv[4]);
}
