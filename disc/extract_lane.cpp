/*
 * Runs one writer thread per lane that takes pieces from a queue in the order they were pushed. A
 * begin piece opens the target and resets the hash, a data piece is written and hashed, and an end
 * piece closes the file and records its digest. The producer draws buffers from a pool of eight
 * carved from one allocation, so it blocks once the thread is eight buffers behind. One mutex and
 * one condition variable guard the queue, the pool, the results and the busy flag. Each file's
 * calls must come as begin, writes, then end.
 */
#include "disc/extract_lane.h"

#include "foundation/file_write.h"
#include "foundation/sha256.h"

namespace vk::disc {

ExtractLane::ExtractLane(size_t bufferBytes)
    : memory_(std::make_unique_for_overwrite<uint8_t[]>(kBuffers * bufferBytes)) {
    for (size_t k = 0; k < kBuffers; ++k) {
        free_.push_back(memory_.get() + k * bufferBytes);
    }
    thread_ = std::thread([this] { run(); });
}

// stop_ makes run return at its next wait even with pieces still queued, so those are dropped;
// digests() waits for them and belongs before destruction.
ExtractLane::~ExtractLane() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ExtractLane::beginFile(size_t file, const std::filesystem::path& target) {
    push({file, target, nullptr, 0});
}

uint8_t* ExtractLane::freeBuffer() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return !free_.empty(); });
    uint8_t* buffer = free_.back();
    free_.pop_back();
    return buffer;
}

void ExtractLane::write(uint8_t* buffer, size_t count) {
    push({0, {}, buffer, count});
}

void ExtractLane::endFile() {
    push({kEnd, {}, nullptr, 0});
}

std::optional<ExtractLane::Failure> ExtractLane::failedFile() {
    std::lock_guard lock(mutex_);
    return failed_;
}

std::vector<std::pair<size_t, std::string>> ExtractLane::digests() {
    std::unique_lock lock(mutex_);
    // The queue being empty is not enough: busy_ stays true while the last piece taken is still
    // being written outside the lock.
    wake_.wait(lock, [&] { return queue_.empty() && !busy_; });
    return digests_;
}

void ExtractLane::push(Piece piece) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(piece));
    }
    wake_.notify_all();
}

void ExtractLane::run() {
    OutputFile out;
    Sha256 hasher;
    size_t file = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (stop_) {
            return;
        }
        Piece piece = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        // The lock is released during the write and hash, so the producer can push pieces and take
        // buffers meanwhile.
        lock.unlock();
        std::optional<std::string> digest;
        std::error_code failed;
        if (piece.data) {
            out.write(piece.data, piece.count);
            hasher.update(piece.data, piece.count);
        } else if (piece.file != kEnd) {
            file = piece.file;
            out.open(piece.target);
            hasher = Sha256();
        } else {
            failed = out.close();
            digest = hasher.hexDigest();
        }
        lock.lock();
        busy_ = false;
        if (piece.data) {
            free_.push_back(piece.data);
        }
        if (digest) {
            digests_.emplace_back(file, std::move(*digest));
        }
        // Errors come only from closing, and only the first failing file of the lane is kept.
        if (failed && !failed_) {
            failed_ = Failure{file, failed};
        }
        wake_.notify_all();
    }
}

} // namespace vk::disc
