// --verify-data against the file manifest: each kind of problem is named, with the
// first bad file.
#include "game/verify_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace vk::test {
namespace {

namespace fs = std::filesystem;

// SHA-256 of "abc" and of the empty string (FIPS 180-4 examples).
const char kAbc[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const char kEmpty[] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Each test gets its own randomly named temporary folder holding disc/SUB/A.BIN ("abc") and
// disc/EMPTY (zero bytes), and the folder is removed afterwards.
class VerifyDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir =
            fs::temp_directory_path() / ("vk-kit-verify-" + std::to_string(std::random_device{}()));
        // put does not create folders, so SUB must exist before A.BIN is written.
        fs::create_directories(dir / "disc" / "SUB");
        put("disc/SUB/A.BIN", "abc");
        put("disc/EMPTY", "");
    }
    void TearDown() override { fs::remove_all(dir); }

    void put(const std::string& rel, const std::string& bytes) {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before verify_data reads it.
        std::ofstream(dir / rel, std::ios::binary) << bytes;
    }
    // Manifest entry paths are resolved under disc/, while the manifest itself sits at the folder
    // root. With header false, only the given file lines are written.
    void manifest(const std::string& files, bool header = true) {
        std::string text =
            header ? "vk-arquivos 1\n# comentario\ndisco1 varnok_v1006_a\ndisco2 varnok_v1006_b\n"
                   : "";
        put("arquivos.manifest", text + files);
    }
    std::string check() {
        size_t files = 0;
        return verify_data(dir, &files);
    }

    fs::path dir;
};

TEST_F(VerifyDataTest, IntactDataPasses) {
    // The first line ends in CRLF, showing that Windows line endings are accepted. Each size
    // matches its file: 3 for "abc" and 0 for EMPTY.
    manifest(std::string("file 0 3 ") + kAbc + " SUB/A.BIN\r\nfile 0 0 " + kEmpty + " EMPTY\n");
    size_t files = 0;
    EXPECT_EQ(verify_data(dir, &files), "");
    EXPECT_EQ(files, 2u);
}

TEST_F(VerifyDataTest, EachProblemIsNamed) {
    const std::string good = std::string("file 0 3 ") + kAbc + " SUB/A.BIN\n";
    struct Case {
        std::string files;
        bool header;
        std::string expected;
    };
    // Each case rewrites the manifest, so the cases do not affect each other. A wrong size with
    // the right hash, and the right size with the wrong hash, both count as altered. A hash that
    // is not 64 hex digits makes the whole line invalid.
    const Case cases[] = {
        {good + "file 0 4 " + kAbc + " FALTA.BIN\n", true, "falta FALTA.BIN"},
        {std::string("file 0 4 ") + kAbc + " SUB/A.BIN\n", true,
         "arquivo alterado ou corrompido: SUB/A.BIN"},
        {std::string("file 0 0 ") + kAbc + " EMPTY\n", true,
         "arquivo alterado ou corrompido: EMPTY"},
        {good + good, true, "arquivo repetido no manifesto: SUB/A.BIN"},
        {std::string("file 0 3 ") + kAbc + " ../A.BIN\n", true,
         "caminho invalido no manifesto: ../A.BIN"},
        {std::string("file 0 3 ") + kAbc + " /A.BIN\n", true,
         "caminho invalido no manifesto: /A.BIN"},
        {std::string("file 0 3 ") + kAbc + " C:A.BIN\n", true,
         "caminho invalido no manifesto: C:A.BIN"},
        {"file 0 3 abc SUB/A.BIN\n", true, "manifesto invalido: file 0 3 abc SUB/A.BIN"},
        {good, false, "arquivos.manifest sem o cabecalho dos dois discos"},
        {"", true, "arquivos.manifest sem arquivos"},
    };
    for (const Case& k : cases) {
        manifest(k.files, k.header);
        EXPECT_EQ(check(), k.expected) << k.files;
    }
    // With the manifest gone, it is named as the missing file.
    fs::remove(dir / "arquivos.manifest");
    EXPECT_EQ(check(), "falta arquivos.manifest");
}

} // namespace
} // namespace vk::test
