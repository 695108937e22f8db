/*
 * Tests the builder's plain records: the defaults of Request, Result and Callbacks, the label of
 * each Step value, StepError and Cancelled, and classify_error. The step table pins each numeric
 * step value to the label the user sees, and values outside the named steps read "?". Cancelled is
 * checked to lie outside std::exception, so a catch for ordinary failures cannot swallow a
 * cancellation. classify_error is fed generic error conditions and per-platform system error
 * numbers, and it either turns them into NoSpace or NoPermission or returns the caller's default
 * kind.
 */
#include "builder/records.h"

#include "tests/support/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <type_traits>
#include <vector>

namespace vk::builder {
namespace {

TEST(RecordsTest, DefaultRequestAndResult) {
    const Request request;
    EXPECT_EQ(request.name, L"Varnok");
    EXPECT_EQ(request.buildType, "Release");
    // By default the executable check runs for 120 VBlanks.
    EXPECT_EQ(request.verifyVblanks, 120u);
    EXPECT_FALSE(request.portableSaves.has_value());
    EXPECT_FALSE(request.exportOnly);
    EXPECT_FALSE(request.clean);
    EXPECT_TRUE(request.disc1.empty() && request.disc2.empty() && request.out.empty());
    EXPECT_TRUE(request.kit.empty() && request.sdl3.empty() && request.fromProject.empty());
    EXPECT_TRUE(request.projectDir.empty() && request.vswhere.empty() && request.vcvars.empty());
    EXPECT_TRUE(request.ffmpeg.empty() && request.versionLabel.empty());

    const Result result;
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.errorKind, 0);
    EXPECT_FALSE(result.cancelled);
    // Step 0 is the first step, labelled "conferindo as entradas" in StepLabels.
    EXPECT_EQ(static_cast<int>(result.step), 0);
    EXPECT_TRUE(result.message.empty() && result.warning.empty());
    EXPECT_TRUE(result.installDir.empty() && result.exePath.empty());
    EXPECT_TRUE(result.logPath.empty() && result.projectDir.empty());

    const Callbacks callbacks;
    // progress and log test false when empty, while cancel is compared with nullptr.
    EXPECT_FALSE(callbacks.progress);
    EXPECT_FALSE(callbacks.log);
    EXPECT_EQ(callbacks.cancel, nullptr);
}

TEST(RecordsTest, StepLabels) {
    struct Case {
        int value;
        const char* label;
    };
    // 11, -1 and 1000 lie outside the named steps, and each is expected to give "?" rather than a
    // neighbouring label.
    const Case cases[] = {
        {0, "conferindo as entradas"},
        {1, "localizando o compilador"},
        {2, "lendo o disco"},
        {3, "analisando e gerando o C++"},
        {4, "configurando a compilacao"},
        {5, "compilando"},
        {6, "montando o pacote"},
        {7, "verificando o executavel"},
        {8, "exportando o projeto C++"},
        {9, "instalando"},
        {10, "concluido"},
        {11, "?"},
        {-1, "?"},
        {1000, "?"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(step_label(static_cast<Step>(c.value)), c.label) << c.value;
    }
    // These pin the numeric values that the label table above depends on.
    EXPECT_EQ(static_cast<int>(Step::Install), 9);
    EXPECT_EQ(static_cast<int>(Step::Done), 10);
}

TEST(RecordsTest, StepErrorKindsAndCancelled) {
    const StepError plain("x");
    // The one-argument constructor gives ErrorKind::Other.
    EXPECT_EQ(plain.kind, ErrorKind::Other);
    EXPECT_STREQ(plain.what(), "x");
    const StepError kinded(7, "y");
    EXPECT_EQ(kinded.kind, 7);
    EXPECT_STREQ(kinded.what(), "y");
    // A copy keeps both the kind and the message text.
    const StepError copy = kinded;
    EXPECT_EQ(copy.kind, 7);
    EXPECT_STREQ(copy.what(), "y");

    // The static_assert settles this at compile time; the nested try blocks check at run time that
    // the inner std::exception handler is skipped and only the outer Cancelled handler runs.
    static_assert(!std::is_base_of_v<std::exception, Cancelled>);
    bool caughtAsFailure = false;
    bool caughtAsCancel = false;
    try {
        try {
            throw Cancelled{};
        } catch (const std::exception&) {
            caughtAsFailure = true;
        }
    } catch (const Cancelled&) {
        caughtAsCancel = true;
    }
    EXPECT_FALSE(caughtAsFailure);
    EXPECT_TRUE(caughtAsCancel);
}

// defaultKind is what classify_error is expected to return when the code is neither a lack of
// space nor a lack of permission.
struct ClassifyCase {
    std::error_code code;
    int defaultKind;
    int expected;
};

void expect_cases(const std::vector<ClassifyCase>& cases) {
    for (const ClassifyCase& c : cases) {
        // The category name, value and default are streamed so that a failing row can be
        // identified.
        EXPECT_EQ(classify_error(c.code, c.defaultKind), c.expected)
            << c.code.category().name() << " " << c.code.value() << " default " << c.defaultKind;
    }
}

TEST(RecordsTest, ClassifyGenericConditions) {
    // No space maps to NoSpace, and permission denied and a read-only file system both map to
    // NoPermission, whatever the default. Anything else falls back to the default, for example
    // no_such_file_or_directory with default 13 gives 13, and so does an empty error_code.
    expect_cases({
        {std::make_error_code(std::errc::no_space_on_device), 14, ErrorKind::NoSpace},
        {std::make_error_code(std::errc::permission_denied), 14, ErrorKind::NoPermission},
        {std::make_error_code(std::errc::read_only_file_system), 14, ErrorKind::NoPermission},
        {std::make_error_code(std::errc::no_such_file_or_directory), 13, 13},
        {std::make_error_code(std::errc::io_error), 6, 6},
        {std::error_code(), 14, 14},
    });
}

TEST(RecordsTest, ClassifySystemCodes) {
    const std::error_category& system = std::system_category();
    // A system_category value means a Win32 error number on Windows and an errno value elsewhere,
    // so each host gets its own table.
    if constexpr (test::kWindows) {
        // Win32 error numbers decide by value.
        expect_cases({
            {std::error_code(112, system), 6, ErrorKind::NoSpace},
            {std::error_code(39, system), 14, ErrorKind::NoSpace},
            {std::error_code(5, system), 13, ErrorKind::NoPermission},
            {std::error_code(19, system), 14, ErrorKind::NoPermission},
            {std::error_code(2, system), 6, 6},
            {std::error_code(32, system), 13, 13}, // ERROR_SHARING_VIOLATION
        });
    } else {
        // errno values: 5 is EIO, not access denied, and 112 means nothing special.
        expect_cases({
            {std::error_code(ENOSPC, system), 6, ErrorKind::NoSpace},
            {std::error_code(EACCES, system), 13, ErrorKind::NoPermission},
            {std::error_code(EROFS, system), 14, ErrorKind::NoPermission},
            {std::error_code(EIO, system), 13, 13},
            {std::error_code(ENOENT, system), 6, 6},
            {std::error_code(112, system), 14, 14},
        });
    }
}

} // namespace
} // namespace vk::builder
