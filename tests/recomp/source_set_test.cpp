/*
 * Tests for generate_cpp and write_if_changed: each test builds an AnalysisResult by hand, runs
 * generate_cpp into the fixture's temporary folder and checks the files it leaves (funcs.h, the
 * funcs_NNN.cpp files, dispatch.cpp and generated.cmake) and the counts it returns. Beyond exact
 * text, the tests pin down how functions are split over files, how files are numbered, that a
 * repeated run leaves unchanged files with their old write times, and how write and folder
 * failures surface. The fixture gives each test a fresh folder, and options() points the output at
 * its "generated" subfolder.
 */
#include "recomp/source_set.h"

#include "foundation/text.h"
#include "recomp/function_emitter.h"
#include "recomp/write_error.h"
#include "tests/recomp/sample_image.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>

namespace vk::recomp {
namespace {

namespace fs = std::filesystem;

// The first line expected in funcs.h, each funcs_NNN.cpp and dispatch.cpp; generated.cmake starts
// with a different line of its own.
const std::string kH =
    "// GERADO por vk-recomp a partir do executavel do usuario. NAO VERSIONAR.\n";

// Functions without instructions: their text needs no image.
AnalysisResult empty_functions(uint32_t count) {
    // Entries are 2 bytes apart from kBase, so a count of 3 gives kBase, kBase + 2 and kBase + 4;
    // with no insns the emitted text never reads the image, which is why callers pass Image{}.
    AnalysisResult a;
    for (uint32_t k = 0; k < count; ++k) {
        Function f;
        f.entry = kBase + 2 * k;
        a.functions[f.entry] = f;
    }
    return a;
}

// Sets every file of the folder to a time long past, and reads the times back.
std::map<std::string, fs::file_time_type> age_files(const fs::path& folder) {
    std::map<std::string, fs::file_time_type> times;
    // Thirty days back, so any later rewrite gets a time that compares unequal. The times are read
    // back rather than taken as `old`, because the file system may store a rounded time.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    for (const auto& entry : fs::directory_iterator(folder)) {
        fs::last_write_time(entry.path(), old);
        times[entry.path().filename().string()] = fs::last_write_time(entry.path());
    }
    return times;
}

// Reads the times without changing them, for comparison with a map from age_files.
std::map<std::string, fs::file_time_type> times_of(const fs::path& folder) {
    std::map<std::string, fs::file_time_type> times;
    for (const auto& entry : fs::directory_iterator(folder)) {
        times[entry.path().filename().string()] = fs::last_write_time(entry.path());
    }
    return times;
}

class SourceSetTest : public ::testing::Test {
  protected:
    // Each test writes into dir/generated. FolderThatCannotBeCreated shows that generate_cpp makes
    // this folder itself and throws if it cannot.
    CodegenOptions options() {
        CodegenOptions o;
        o.outDir = dir / "generated";
        return o;
    }
    std::string file(const std::string& name) { return test::read_file(dir / "generated" / name); }
    test::TempDir dir;
};

TEST_F(SourceSetTest, WholeSet) {
    // A: bsr B; nop; rts; nop   B: rts; nop   and A's twin in another memory region.
    const Image image = image_of({0xB002, 0x0009, 0x000B, 0x0009, 0x000B, 0x0009});
    // By the layout above, fa holds the bsr at kBase and the rts at kBase + 4, with their delay
    // slots at kBase + 2 and kBase + 6. fb is the rts at kBase + 8, the bsr's target (kBase + 4 +
    // 2 * 2). twin has no instructions and differs from fa's entry only in the top address bits.
    AnalysisResult a;
    Function fa;
    fa.entry = kBase;
    fa.insns = {kBase, kBase + 4};
    fa.delaySlots = {kBase + 2, kBase + 6};
    Function fb;
    fb.entry = kBase + 8;
    fb.insns = {kBase + 8};
    fb.delaySlots = {kBase + 10};
    Function twin;
    twin.entry = 0xAC010000;
    a.functions = {{fa.entry, fa}, {fb.entry, fb}, {twin.entry, twin}};
    CodegenOptions o = options();
    // With kBase + 8 listed in setjmp, the call from A to B is expected as VK_CALL_REENTRANT with
    // return point kBase + 4, and that becomes the one kReentry entry in dispatch.cpp.
    o.setjmp = {kBase + 8};
    // Only kBase + 8 holds a function, so only slot_8C010008 is emitted outside VK_MODS;
    // 0x12345678 leaves no trace, as NoSlotsAndNoReentry checks.
    o.nativeSlots = {kBase + 8, 0x12345678};

    const CodegenResult r = generate_cpp(image, a, o);
    // files counts funcs_000.cpp and dispatch.cpp only; funcs.h and generated.cmake are not
    // included.
    EXPECT_EQ(r.files, 2u);
    EXPECT_EQ(r.functions, 3u);

    // The declarations come in entry order. Under VK_MODS every call goes through a slot pointer;
    // otherwise it goes to f_ directly. The native slot is declared again after the #endif so that
    // VKG_SLOT works in both builds.
    EXPECT_EQ(file("funcs.h"), kH + "#pragma once\n"
                                    "#include \"cpu/sh4_gen.h\"\n"
                                    "\n"
                                    "namespace vkg {\n"
                                    "void f_8C010000(vk::Sh4Context* c);\n"
                                    "void f_8C010008(vk::Sh4Context* c);\n"
                                    "void f_AC010000(vk::Sh4Context* c);\n"
                                    "#if defined(VK_MODS) && VK_MODS\n"
                                    "extern vk::Sh4Func slot_8C010000;\n"
                                    "extern vk::Sh4Func slot_8C010008;\n"
                                    "extern vk::Sh4Func slot_AC010000;\n"
                                    "#define VKG_FN(a) (*slot_##a)\n"
                                    "#else\n"
                                    "#define VKG_FN(a) f_##a\n"
                                    "#endif\n"
                                    "extern vk::Sh4Func slot_8C010008;\n"
                                    "#define VKG_SLOT(a) (*slot_##a)\n"
                                    "void register_functions();\n"
                                    "} // namespace vkg\n");

    // The function file is the emit_function text of each function in entry order, each followed
    // by a blank line. r.lines must equal the newline count of this text alone, without funcs.h or
    // dispatch.cpp.
    const std::string functions = kH + "#include \"funcs.h\"\n\nnamespace vkg {\n\n" +
                                  emit_function(image, a, fa, o) + "\n" +
                                  emit_function(image, a, fb, o) + "\n" +
                                  emit_function(image, a, twin, o) + "\n} // namespace vkg\n";
    EXPECT_EQ(file("funcs_000.cpp"), functions);
    EXPECT_EQ(r.lines, uint64_t(std::count(functions.begin(), functions.end(), '\n')));
    EXPECT_NE(functions.find("VK_CALL_REENTRANT(VKG_SLOT(8C010008)(c), 0x8C010004u);"),
              std::string::npos);

    // Both 0x8C010000 and 0xAC010000 are keyed 0x0C010000 in kTable (the top three bits cleared),
    // so the twins sit side by side ahead of 0x0C010008. Without VK_MODS, kSlots keeps only the
    // native slot plus a zero terminator, and the counts passed are 1, so the terminators of
    // kSlots and kReentry are never registered.
    EXPECT_EQ(file("dispatch.cpp"), kH + "#include \"funcs.h\"\n"
                                         "#include \"mods/mod_api.h\"\n"
                                         "\n"
                                         "namespace vkg {\n"
                                         "namespace {\n"
                                         "const vk::Sh4FuncEntry kTable[] = {\n"
                                         "    {0x0C010000u, &f_8C010000},\n"
                                         "    {0x0C010000u, &f_AC010000},\n"
                                         "    {0x0C010008u, &f_8C010008},\n"
                                         "};\n"
                                         "const uint32_t kReentry[] = {0x8C010004u, 0};\n"
                                         "} // namespace\n"
                                         "\n"
                                         "#if defined(VK_MODS) && VK_MODS\n"
                                         "vk::Sh4Func slot_8C010000 = &f_8C010000;\n"
                                         "vk::Sh4Func slot_AC010000 = &f_AC010000;\n"
                                         "vk::Sh4Func slot_8C010008 = &f_8C010008;\n"
                                         "namespace {\n"
                                         "const vk::mods::Slot kSlots[] = {\n"
                                         "    {0x8C010000u, &slot_8C010000, &f_8C010000},\n"
                                         "    {0xAC010000u, &slot_AC010000, &f_AC010000},\n"
                                         "    {0x8C010008u, &slot_8C010008, &f_8C010008},\n"
                                         "};\n"
                                         "} // namespace\n"
                                         "#else\n"
                                         "vk::Sh4Func slot_8C010008 = &f_8C010008;\n"
                                         "namespace {\n"
                                         "const vk::mods::Slot kSlots[] = {\n"
                                         "    {0x8C010008u, &slot_8C010008, &f_8C010008},\n"
                                         "    {0, nullptr, nullptr}};\n"
                                         "} // namespace\n"
                                         "#endif\n"
                                         "\n"
                                         "void register_functions() {\n"
                                         "    vk::sh4_set_function_table(kTable, sizeof(kTable) "
                                         "/ sizeof(kTable[0]));\n"
                                         "#if defined(VK_MODS) && VK_MODS\n"
                                         "    vk::mods::set_slots(kSlots, sizeof(kSlots) / "
                                         "sizeof(kSlots[0]));\n"
                                         "#else\n"
                                         "    vk::mods::set_slots(kSlots, 1);\n"
                                         "#endif\n"
                                         "    vk::sh4_set_reentry_points(kReentry, 1);\n"
                                         "}\n"
                                         "} // namespace vkg\n");

    // The list names the function files first and dispatch.cpp last; funcs.h and the list itself
    // are not in it.
    EXPECT_EQ(file("generated.cmake"), "# GERADO por vk-recomp. NAO VERSIONAR.\n"
                                       "set(VK_GENERATED_SOURCES\n"
                                       "  ${CMAKE_CURRENT_LIST_DIR}/funcs_000.cpp\n"
                                       "  ${CMAKE_CURRENT_LIST_DIR}/dispatch.cpp\n"
                                       ")\n");
}

// With no setjmp entries, kReentry holds only its terminating 0 and is registered with a count of
// 0. The native slot names an address without a function, so it is dropped from both files and
// kSlots is left with the terminator alone.
TEST_F(SourceSetTest, NoSlotsAndNoReentry) {
    const AnalysisResult a = empty_functions(2);
    CodegenOptions o = options();
    o.nativeSlots = {0x8C0F0000}; // no function there
    generate_cpp(Image{}, a, o);
    const std::string d = file("dispatch.cpp");
    EXPECT_NE(d.find("const uint32_t kReentry[] = {0};\n"), std::string::npos);
    EXPECT_NE(d.find("#else\nnamespace {\nconst vk::mods::Slot kSlots[] = {\n"
                     "    {0, nullptr, nullptr}};\n"),
              std::string::npos);
    EXPECT_NE(d.find("    vk::mods::set_slots(kSlots, 0);\n"), std::string::npos);
    EXPECT_NE(d.find("    vk::sh4_set_reentry_points(kReentry, 0);\n"), std::string::npos);
    EXPECT_EQ(d.find("8C0F0000"), std::string::npos);
    EXPECT_EQ(file("funcs.h").find("8C0F0000"), std::string::npos);
}

TEST_F(SourceSetTest, FunctionsPerFile) {
    struct Case {
        uint32_t functions;
        int perFile;
        uint64_t files; // function files
    };
    const Case cases[] = {
        {800, 400, 2}, {801, 400, 3}, {3, 0, 3}, {3, 1, 3}, {3, 2, 2}, {3, -1, 1}, {3, 1 << 30, 1},
    };
    for (const Case& c : cases) {
        test::TempDir folder;
        CodegenOptions o;
        o.outDir = folder.path();
        o.funcsPerFile = c.perFile;
        const CodegenResult r = generate_cpp(Image{}, empty_functions(c.functions), o);
        // The extra file is dispatch.cpp.
        EXPECT_EQ(r.files, c.files + 1) << c.functions << "/" << c.perFile;
        EXPECT_EQ(r.functions, c.functions);
        uint64_t lines = 0;
        for (uint64_t k = 0; k < c.files; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "funcs_%03u.cpp", unsigned(k));
            const std::string text = test::read_file(folder / name);
            ASSERT_FALSE(text.empty()) << name;
            lines += uint64_t(std::count(text.begin(), text.end(), '\n'));
        }
        char next[32];
        std::snprintf(next, sizeof next, "funcs_%03u.cpp", unsigned(c.files));
        // No file may exist past the last one expected.
        EXPECT_FALSE(fs::exists(folder / next));
        EXPECT_EQ(r.lines, lines);
    }
}

TEST_F(SourceSetTest, FourDigitFileNumbers) {
    CodegenOptions o = options();
    o.funcsPerFile = 1;
    // One function per file gives funcs_000 through funcs_1000, so the three-digit names widen to
    // four at 1000, and the list keeps numeric order with funcs_1000 directly before dispatch.cpp.
    const CodegenResult r = generate_cpp(Image{}, empty_functions(1001), o);
    EXPECT_EQ(r.files, 1002u);
    EXPECT_TRUE(fs::exists(dir / "generated" / "funcs_999.cpp"));
    EXPECT_TRUE(fs::exists(dir / "generated" / "funcs_1000.cpp"));
    EXPECT_NE(file("generated.cmake").find("/funcs_1000.cpp\n  ${CMAKE_CURRENT_LIST_DIR}/dispatch"),
              std::string::npos);
}

TEST_F(SourceSetTest, RepeatedRunRewritesNothing) {
    const Image image = image_of({0x000B, 0x0009, 0xE001, 0x000B, 0x0009});
    AnalysisResult a;
    for (uint32_t e : {kBase, kBase + 4}) {
        Function f;
        f.entry = e;
        f.insns = e == kBase ? std::set<uint32_t>{kBase} : std::set<uint32_t>{e, e + 2};
        f.delaySlots = {e == kBase ? kBase + 2 : e + 4};
        a.functions[e] = f;
    }
    CodegenOptions o = options();
    // One function per file, so a change to one function touches exactly one function file.
    o.funcsPerFile = 1;
    const CodegenResult first = generate_cpp(image, a, o);
    // The ages are set after the first run, so any file the second run rewrites shows a newer
    // time.
    const auto before = age_files(dir / "generated");
    const std::string list = file("generated.cmake");

    const CodegenResult second = generate_cpp(image, a, o);
    EXPECT_EQ(second.files, first.files);
    EXPECT_EQ(second.functions, first.functions);
    EXPECT_EQ(second.lines, first.lines);
    EXPECT_EQ(times_of(dir / "generated"), before);

    // A change in one function rewrites only its file (and the list, which comes back
    // last with the same names).
    a.functions[kBase + 4].labels = {kBase + 6};
    // Making kBase + 6 a label and taking it out of insns changes only the second function's text,
    // and so only funcs_001.cpp.
    a.functions[kBase + 4].insns.erase(kBase + 6);
    generate_cpp(image, a, o);
    const auto after = times_of(dir / "generated");
    EXPECT_EQ(after.at("funcs.h"), before.at("funcs.h"));
    EXPECT_EQ(after.at("funcs_000.cpp"), before.at("funcs_000.cpp"));
    EXPECT_EQ(after.at("dispatch.cpp"), before.at("dispatch.cpp"));
    EXPECT_NE(after.at("funcs_001.cpp"), before.at("funcs_001.cpp"));
    EXPECT_EQ(file("generated.cmake"), list);
}

TEST_F(SourceSetTest, FilesOfALargerEarlierRunAreNotListed) {
    CodegenOptions o = options();
    o.funcsPerFile = 1;
    // This run leaves funcs_000 to funcs_002. The next one, with 3 per file, writes only
    // funcs_000; the old files stay on disk but must not be listed.
    generate_cpp(Image{}, empty_functions(3), o);
    o.funcsPerFile = 3;
    const CodegenResult r = generate_cpp(Image{}, empty_functions(3), o);
    EXPECT_EQ(r.files, 2u);
    EXPECT_TRUE(fs::exists(dir / "generated" / "funcs_002.cpp"));
    EXPECT_EQ(file("generated.cmake").find("funcs_001"), std::string::npos);
}

TEST_F(SourceSetTest, FailedWriteLeavesNoCompleteLookingSet) {
    CodegenOptions o = options();
    o.funcsPerFile = 1;
    generate_cpp(Image{}, empty_functions(2), o);
    ASSERT_TRUE(fs::exists(dir / "generated" / "generated.cmake"));

    // The second file cannot be written: a folder stands in its place.
    fs::remove(dir / "generated" / "funcs_001.cpp");
    // A folder at the file's path makes the write fail, and generate_cpp reports it as a
    // WriteError carrying the error code and the path in its message.
    fs::create_directory(dir / "generated" / "funcs_001.cpp");
    try {
        generate_cpp(Image{}, empty_functions(3), o);
        FAIL() << "no exception";
    } catch (const WriteError& e) {
        EXPECT_TRUE(e.code);
        EXPECT_EQ(std::string(e.what()), "falha ao gravar " +
                                             to_utf8(dir / "generated" / "funcs_001.cpp") + " (" +
                                             describe_error(e.code) + ")");
    }
    // After the failed write generated.cmake is gone, so the half-written set cannot look complete
    // to the build.
    EXPECT_FALSE(fs::exists(dir / "generated" / "generated.cmake"));

    // A run whose files all compare equal never needs the list taken away.
    fs::remove(dir / "generated" / "funcs_001.cpp");
    generate_cpp(Image{}, empty_functions(2), o);
    age_files(dir / "generated");
    const auto before = times_of(dir / "generated");
    // When every file compares equal, even generated.cmake keeps its time, so the list is not
    // removed and written again on a run where nothing changes.
    generate_cpp(Image{}, empty_functions(2), o);
    EXPECT_EQ(times_of(dir / "generated"), before);
}

TEST_F(SourceSetTest, FolderThatCannotBeCreated) {
    // A plain file where the output folder should be makes creating the folder fail, and this
    // surfaces as a filesystem_error rather than a WriteError.
    test::write_file(dir / "generated", "a file, not a folder");
    EXPECT_THROW(generate_cpp(Image{}, empty_functions(1), options()), fs::filesystem_error);
}

TEST_F(SourceSetTest, WriteIfChanged) {
    const fs::path path = dir / "x.txt";
    // The first call creates the file. Equal text then leaves its write time alone, while any
    // difference, even a dropped final newline, rewrites it. A missing parent folder is not
    // created but raises WriteError.
    write_if_changed(path, "abc\n");
    EXPECT_EQ(test::read_file(path), "abc\n");
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1000));
    const auto old = fs::last_write_time(path); // as the file system keeps it
    write_if_changed(path, "abc\n");
    EXPECT_EQ(fs::last_write_time(path), old);
    write_if_changed(path, "abc");
    EXPECT_EQ(test::read_file(path), "abc");
    EXPECT_NE(fs::last_write_time(path), old);
    try {
        write_if_changed(dir / "missing" / "y.txt", "z");
        FAIL() << "no exception";
    } catch (const WriteError& e) {
        EXPECT_TRUE(e.code);
        EXPECT_EQ(std::string(e.what()), "falha ao gravar " + to_utf8(dir / "missing" / "y.txt") +
                                             " (" + describe_error(e.code) + ")");
    }
}

} // namespace
} // namespace vk::recomp
