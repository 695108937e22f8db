// A writer thread of the extraction: it writes and hashes extracted files while the
// extraction reads the next run of sectors from the image. The reader fills one of the
// lane's buffers and hands it over; the lane gives it back once it is written and hashed,
// so the reader is never more than the buffers ahead. The extraction keeps a few files
// under way, each in a lane of its own: SHA-256 is the slowest step, and this way files
// are hashed side by side.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace vk::disc {

class ExtractLane {
  public:
    // `bufferBytes`: the size of each buffer freeBuffer hands out.
    explicit ExtractLane(size_t bufferBytes);
    ExtractLane(const ExtractLane&) = delete;
    ExtractLane& operator=(const ExtractLane&) = delete;
    ~ExtractLane();

    void beginFile(size_t file, const std::filesystem::path& target);
    // A buffer that the lane no longer uses; waits for one.
    uint8_t* freeBuffer();
    // Appends `count` bytes of a buffer from freeBuffer to the file. The caller may go on
    // reading the buffer but must not change it.
    void write(uint8_t* buffer, size_t count);
    void endFile();

    struct Failure {
        size_t file;          // the file's number
        std::error_code code; // the system's error
    };
    // The first file the lane could not write, if any.
    std::optional<Failure> failedFile();
    // The number and digest of each of the lane's files, once it has finished them.
    std::vector<std::pair<size_t, std::string>> digests();

  private:
    static constexpr size_t kEnd = ~size_t(0);
    static constexpr size_t kBuffers = 8;

    struct Piece {
        size_t file; // beginFile: the file's number; kEnd: endFile
        std::filesystem::path target;
        uint8_t* data;
        size_t count;
    };

    void push(Piece piece);
    void run();

    // Left uninitialised: a small disc touches only the first pages of its buffers.
    std::unique_ptr<uint8_t[]> memory_;
    std::vector<uint8_t*> free_;
    std::deque<Piece> queue_;
    std::vector<std::pair<size_t, std::string>> digests_;
    std::optional<Failure> failed_;
    bool busy_ = false;
    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

} // namespace vk::disc
