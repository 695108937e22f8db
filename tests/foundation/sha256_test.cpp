/*
 * Tests the Sha256 hasher and the file-hashing helpers. It checks known digests, including lengths
 * around the 64-byte block and its padding boundary, and that results match however the input is
 * split across update calls. It also checks that the processor-instruction and portable block
 * functions agree when the processor has SHA instructions, and it hashes missing, empty and
 * multi-megabyte files.
 */
#include "foundation/sha256.h"
#include "foundation/sha256_hw.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <random>

namespace vk {
namespace {

// Hashes a whole string with one update call; the other tests use it as the reference digest.
std::string digest_of(const std::string& bytes) {
    Sha256 hasher;
    hasher.update(bytes.data(), bytes.size());
    return hasher.hexDigest();
}

TEST(Sha256Test, Fips180Vectors) {
    struct Case {
        std::string message;
        const char* digest;
    };
    // Lengths 55 and 56 sit on the padding edge: 55 bytes plus the 0x80 marker and the 8-byte
    // length fill exactly one 64-byte block, while 56 needs a second.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the first padding block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnop"
         "qrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(digest_of(c.message), c.digest) << c.message.size() << " bytes";
    }
}

TEST(Sha256Test, PiecesOfAnySizeGiveTheSameDigest) {
    // A fixed seed keeps the random message identical on every run.
    std::mt19937 rng(7);
    std::string message(5000, '\0');
    for (char& ch : message) {
        ch = static_cast<char>(rng());
    }
    const std::string whole = digest_of(message);
    // Piece sizes straddle the 64-byte block: smaller, equal, one less or more, and many blocks.
    // Since 5000 is rarely a multiple, std::min shortens the last piece and partial-block
    // buffering is exercised.
    for (size_t piece : {1u, 3u, 55u, 63u, 64u, 65u, 127u, 4096u}) {
        Sha256 hasher;
        for (size_t at = 0; at < message.size(); at += piece) {
            hasher.update(message.data() + at, std::min(piece, message.size() - at));
        }
        // A zero-length update after all the data must leave the digest unchanged.
        hasher.update(message.data(), 0);
        EXPECT_EQ(hasher.hexDigest(), whole) << "pieces of " << piece;
    }
}

TEST(Sha256Test, ProcessorAndPortableCompressionAgree) {
    if (!detail::sha256_hw_available()) {
        GTEST_SKIP() << "this processor has no SHA instructions; the portable one is in use";
    }
    std::mt19937 rng(3);
    std::string blocks(64 * 37, '\0');
    for (char& ch : blocks) {
        ch = static_cast<char>(rng());
    }
    // Both sides start from the same arbitrary state, not the SHA-256 initial values, because only
    // agreement over the 37 blocks of 64 bytes matters.
    uint32_t portable[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint32_t hardware[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const auto* data = reinterpret_cast<const uint8_t*>(blocks.data());
    detail::sha256_portable_blocks(portable, data, 37);
    detail::sha256_hw_blocks(hardware, data, 37);
    EXPECT_TRUE(std::equal(portable, portable + 8, hardware));
}

TEST(Sha256Test, HashesFiles) {
    test::TempDir dir;
    // A missing file gives an empty string here, but the other helper treats it as empty input and
    // returns that digest.
    EXPECT_EQ(sha256_file(dir / "missing"), "");
    EXPECT_EQ(sha256_file_or_empty_input(dir / "missing"),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    test::write_file(dir / "empty", "");
    EXPECT_EQ(sha256_file(dir / "empty"),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

    // Larger than the 1 MiB read size and not a multiple of it.
    std::string big(3 * 1048576 + 12345, '\0');
    std::mt19937 rng(11);
    for (char& ch : big) {
        ch = static_cast<char>(rng());
    }
    test::write_file(dir / "big", big);
    // Compared with the in-memory digest of the same bytes, so a dropped or repeated read chunk
    // would show.
    EXPECT_EQ(sha256_file(dir / "big"), digest_of(big));
    EXPECT_EQ(sha256_file_or_empty_input(dir / "big"), digest_of(big));
}

} // namespace
} // namespace vk
