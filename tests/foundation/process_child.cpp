// A small child program for the process tests, built for each target. Its arguments
// are a little script run in order:
//   hex HEX        write the bytes (flushed at once, so separate words arrive as
//                  separate writes)
//   utf16 HEX      write the UTF-8 text given in hex as UTF-16LE
//   sleep MS       pause
//   waitfile PATH  wait until the file PATH exists (the test's go-ahead)
//   spam           print numbered lines without pause, forever
//   lines N        print the numbered lines "line 0" to "line N-1" without pause
//   env NAME       print "NAME=value", or "NAME absent"
//   envdump        print every variable as "name=value"
//   cwd            print the current folder
//   args           print each later argument as hex of its bytes, one per line, and stop
//   background MS  start a copy of this program that sleeps MS and then prints "late",
//                  holding our output pipe; print "grandchild <pid>"
//   detached MS    the same, the copy in a process group of its own (as Ninja starts
//                  its commands)
//   ignoreterm     ignore the polite request to end (SIGTERM) from now on
//   alive PID      exit with 0 when that process runs, else 1
//   exit N         exit with N
#include "foundation/process.h"
#include "foundation/text.h"
#include "tests/foundation/process_os.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

void put(const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

std::string from_hex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return out;
}

std::string to_hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string utf16le(const std::string& utf8) {
    std::string out;
    const auto unit = [&](uint32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (const wchar_t c : vk::from_utf8(utf8)) {
        const auto cp = static_cast<uint32_t>(c);
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    vk::test::set_binary_stdout();
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const std::string next = i + 1 < argc ? argv[i + 1] : "";
        if (word == "hex") {
            put(from_hex(next));
            ++i;
        } else if (word == "utf16") {
            put(utf16le(from_hex(next)));
            ++i;
        } else if (word == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(next)));
            ++i;
        } else if (word == "waitfile") {
            while (!std::filesystem::exists(vk::path_from_utf8(next))) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            ++i;
        } else if (word == "spam") {
            for (unsigned long n = 0;; ++n) {
                put("line " + std::to_string(n) + "\n");
            }
        } else if (word == "lines") {
            const unsigned long count = std::stoul(next);
            for (unsigned long n = 0; n < count; ++n) {
                std::fputs(("line " + std::to_string(n) + "\n").c_str(), stdout);
            }
            std::fflush(stdout);
            ++i;
        } else if (word == "env") {
            const auto env = vk::read_environment();
            const auto it = env.find(vk::from_utf8(next));
            put(it == env.end() ? next + " absent\n" : next + "=" + vk::to_utf8(it->second) + "\n");
            ++i;
        } else if (word == "envdump") {
            for (const auto& [name, value] : vk::read_environment()) {
                put(vk::to_utf8(name) + "=" + vk::to_utf8(value) + "\n");
            }
        } else if (word == "cwd") {
            put(vk::to_utf8(std::filesystem::current_path()) + "\n");
        } else if (word == "args") {
            for (int k = i + 1; k < argc; ++k) {
                put(to_hex(argv[k]) + "\n");
            }
            return 0;
        } else if (word == "background") {
            const uint32_t pid = vk::test::start_background("sleep " + next + " hex 6c6174650a");
            put("grandchild " + std::to_string(pid) + "\n");
            ++i;
        } else if (word == "detached") {
            const uint32_t pid = vk::test::start_detached("sleep " + next + " hex 6c6174650a");
            put("grandchild " + std::to_string(pid) + "\n");
            ++i;
        } else if (word == "ignoreterm") {
            vk::test::ignore_terminate_request();
        } else if (word == "alive") {
            return vk::test::process_alive(static_cast<uint32_t>(std::stoul(next))) ? 0 : 1;
        } else if (word == "exit") {
            return std::stoi(next);
        } else {
            std::fprintf(stderr, "unknown word %s\n", word.c_str());
            return 99;
        }
    }
    return 0;
}
