/*
 * Tests the boot-header parser against headers built by the test-disc maker's writer. One test
 * reads back every field of a default header, one runs the field-cleaning helper on raw bytes, and
 * a table of refusals edits either the writer's fields or the finished bytes before parsing.
 * parse_error turns a thrown DiscError into its message and a successful parse into an empty
 * string.
 */
#include "disc/ip_bin.h"

#include "tools/mkdisc/ip_bin_writer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// `count` is given apart from the buffer, so a case can claim fewer bytes than were built, as the
// 3071-byte case does.
std::string parse_error(const std::vector<uint8_t>& bytes, size_t count) {
    try {
        vk::parse_ip_bin(bytes.data(), count);
    } catch (const vk::DiscError& e) {
        return e.what();
    }
    return "";
}

TEST(IpBin, ReadsTheFieldsOfOurOwnHeader) {
    mkdisc::IpBinFields fields;
    fields.title = "VARNOK DEMO DISC 2";
    const std::vector<uint8_t> bytes = mkdisc::make_ip_bin(fields);
    const vk::IpBin ip = vk::parse_ip_bin(bytes.data(), 3072);
    EXPECT_EQ(ip.hardwareId, "SEGA SEGAKATANA");
    EXPECT_EQ(ip.makerId, "VARNOK TEST DISC");
    EXPECT_EQ(ip.deviceInfo, "0000 CD-ROM1/2");
    EXPECT_EQ(ip.areaSymbols, "JUE");
    EXPECT_EQ(ip.peripherals, "E000F10");
    EXPECT_EQ(ip.productNumber, "QZ-8827316");
    EXPECT_EQ(ip.productVersion, "V1.006");
    EXPECT_EQ(ip.releaseDate, "20261214");
    EXPECT_EQ(ip.bootFileName, "1ST_READ.BIN");
    EXPECT_EQ(ip.softwareMaker, "VARNOK TESTS");
    EXPECT_EQ(ip.title, "VARNOK DEMO DISC 2");
}

TEST(IpBin, FieldCleaning) {
    // Read from offset 0, NUL, 0x7F, 0x1F and 0xFF each become '?', the inner space stays and the
    // two trailing spaces are trimmed; from offset 8 both bytes are spaces, so the result is
    // empty.
    const uint8_t raw[] = {'A', 0x00, 'B', 0x7F, 0x1F, 0xFF, ' ', 'C', ' ', ' '};
    EXPECT_EQ(vk::ip_bin_field(raw, 0, 10), "A?B??? C");
    EXPECT_EQ(vk::ip_bin_field(raw, 8, 2), "");
}

TEST(IpBin, Refusals) {
    using Fields = mkdisc::IpBinFields;
    using Bytes = std::vector<uint8_t>;
    struct Case {
        const char* what;
        std::function<void(Fields&)> fields;
        std::function<void(Bytes&)> bytes;
        size_t count;
        std::string message;
    };
    // 3072 bytes is the least accepted. Peripherals take hex digits in either case, and a field of
    // spaces passes, but a G or an inner space is refused. A NUL planted at byte 15, right after
    // the 15-character hardware id, is shown as '?' and spoils the match.
    const Case cases[] = {
        {"3071 bytes", {}, {}, 3071, "IP.BIN truncado (3071 bytes; esperado >= 3072)"},
        {"3072 bytes", {}, {}, 3072, ""},
        {"wrong hardware id",
         [](Fields& f) { f.hardwareId = "VARNOK CONSOLE"; },
         {},
         3072,
         "IP.BIN invalido: hardware_id 'VARNOK CONSOLE'"},
        {"NUL after the hardware id",
         {},
         [](Bytes& b) { b[15] = 0; },
         3072,
         "IP.BIN invalido: hardware_id 'SEGA SEGAKATANA?'"},
        {"peripherals of spaces only", [](Fields& f) { f.peripherals = ""; }, {}, 3072, ""},
        {"peripherals with G",
         [](Fields& f) { f.peripherals = "E00G"; },
         {},
         3072,
         "perifericos IP.BIN invalidos: 'E00G'"},
        {"peripherals in lower case", [](Fields& f) { f.peripherals = "abcdef09"; }, {}, 3072, ""},
        {"a space inside the peripherals",
         [](Fields& f) { f.peripherals = "E0 0"; },
         {},
         3072,
         "perifericos IP.BIN invalidos: 'E0 0'"},
    };
    // Each case starts from the writer's defaults; fields are edited before the bytes are made and
    // bytes after, so a case can build input the writer would never produce.
    for (const Case& c : cases) {
        Fields fields;
        if (c.fields) {
            c.fields(fields);
        }
        Bytes bytes = mkdisc::make_ip_bin(fields);
        if (c.bytes) {
            c.bytes(bytes);
        }
        EXPECT_EQ(parse_error(bytes, c.count), c.message) << c.what;
    }
}

} // namespace
