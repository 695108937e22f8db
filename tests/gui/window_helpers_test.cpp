// The window helpers on a real window of the test's own (Windows, under Wine in CI).
// Without a display no window can be created, and the tests that need one skip.
#include "gui/window_helpers.h"

#include "gui/known_folders.h"
#include "gui/layout.h"
#include "gui/localisation.h"
#include "gui/poster_win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <memory>
#include <string>
#include <thread>

namespace vk::ui {
namespace {

// Under kDeveloperStyle a control is visible only when its own style includes WS_VISIBLE;
// kPlayerStyle adds WS_VISIBLE to every control, as the cases at 282 expect.
constexpr DWORD kDeveloperStyle = WS_CHILD;
constexpr DWORD kPlayerStyle = WS_CHILD | WS_VISIBLE;

// A top-level window registered as the program's main window for one test.
class WindowHelpersTest : public ::testing::Test {
  protected:
    // Each test starts with this window registered as the main window and with the developer
    // settings; tests that change either rely on TearDown to put the shared helper state back.
    void SetUp() override {
        WNDCLASSW cls{};
        cls.lpfnWndProc = DefWindowProcW;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.lpszClassName = L"VkGuiHelpersTest";
        RegisterClassW(&cls); // a second registration fails harmlessly
        window_ = CreateWindowExW(0, L"VkGuiHelpersTest", L"test", WS_OVERLAPPEDWINDOW, 0, 0, 400,
                                  300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        // After a skip in SetUp the test body does not run, but TearDown still does, which is why
        // it checks window_ before destroying it.
        if (!window_) {
            GTEST_SKIP() << "no window can be created here (error " << GetLastError()
                         << "): no display";
        }
        set_main_window(window_);
        register_program({"dev.title", kDeveloperStyle});
    }
    // Frees the font, clears the main window and resets the language, so no test inherits
    // another's state. The window is destroyed last and only if it still exists, because the
    // poster test destroys it itself.
    void TearDown() override {
        delete_ui_font();
        set_main_window(nullptr);
        set_language("en-US");
        if (window_) {
            DestroyWindow(window_);
        }
    }
    HWND window_ = nullptr;
};

// A second call may hand back the same handle, so only a different handle proves that the first
// font was deleted; after delete_ui_font the helper reports no font and the second handle is no
// longer a GDI object.
TEST_F(WindowHelpersTest, CreatingTheFontTwiceLeavesOneFontAlive) {
    create_ui_font();
    const HFONT first = ui_font();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetObjectType(first), static_cast<DWORD>(OBJ_FONT));
    LOGFONTW logFont{};
    ASSERT_NE(GetObjectW(first, sizeof(logFont), &logFont), 0);
    EXPECT_NE(logFont.lfFaceName[0], L'\0') << "the system's message font, by name";

    create_ui_font();
    const HFONT second = ui_font();
    ASSERT_NE(second, nullptr);
    if (second != first) {
        EXPECT_EQ(GetObjectType(first), 0u) << "the first font was not deleted";
    }
    EXPECT_EQ(GetObjectType(second), static_cast<DWORD>(OBJ_FONT));
    delete_ui_font();
    EXPECT_EQ(ui_font(), nullptr);
    EXPECT_EQ(GetObjectType(second), 0u);
}

// The four cases re-register the program's style before each control; ++id numbers them 201 to
// 204. The controls must come out as WS_CHILD of the main window at 10 by 10 pixels, with empty
// text and the shared font, and WS_TABSTOP must pass through as given.
TEST_F(WindowHelpersTest, ControlsGetTheProgramsStyleBitsIdParentAndFont) {
    create_ui_font();
    struct Case {
        DWORD programStyle;
        DWORD style;
        bool visible;
    };
    const Case cases[] = {
        {kDeveloperStyle, 0, false},
        {kDeveloperStyle, WS_VISIBLE, true},
        {kPlayerStyle, 0, true},
        {kPlayerStyle, WS_TABSTOP, true},
    };
    // IsWindowVisible is true for a child only while its parent is visible, so the parent is
    // shown, without activation, for that check to follow the child's own WS_VISIBLE.
    ShowWindow(window_, SW_SHOWNA);
    int id = 200;
    for (const Case& c : cases) {
        register_program({"dev.title", c.programStyle});
        HWND control = create_control(L"BUTTON", c.style, ++id, 0);
        ASSERT_NE(control, nullptr);
        const LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
        EXPECT_TRUE(style & WS_CHILD);
        EXPECT_EQ((style & WS_VISIBLE) != 0, c.visible) << id;
        EXPECT_EQ(IsWindowVisible(control) != 0, c.visible) << id;
        EXPECT_EQ((style & WS_TABSTOP) != 0, (c.style & WS_TABSTOP) != 0);
        EXPECT_EQ(GetDlgCtrlID(control), id);
        EXPECT_EQ(GetParent(control), window_);
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), ui_font());
        RECT rect{};
        GetWindowRect(control, &rect);
        EXPECT_EQ(rect.right - rect.left, 10);
        EXPECT_EQ(rect.bottom - rect.top, 10);
        wchar_t text[8] = L"x";
        // The buffer starts as "x", but only the returned length is checked; 0 means the control
        // has no text.
        EXPECT_EQ(GetWindowTextW(control, text, 8), 0);
    }
    // Without an id the control carries -1, as the programs' captions do.
    HWND label = create_control(L"STATIC", 0, -1, WS_EX_CLIENTEDGE);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(GetDlgCtrlID(label), -1);
    EXPECT_TRUE(GetWindowLongPtrW(label, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    // An unregistered class name makes create_control return null.
    EXPECT_EQ(create_control(L"NoSuchClassVk", 0, 1, 0), nullptr);
}

// Reads the caption of the message box the window thread shows and closes it.
std::wstring caption_of_next_message_box(HWND owner, int (*show)()) {
    // show runs on this thread and blocks in the message box's modal loop. A second thread polls
    // for the box about every 10 ms, up to 1000 tries, reads its caption and posts IDOK so that
    // show returns. done stops the polling when show returns first.
    std::atomic<bool> done{false};
    std::wstring caption;
    // caption is written by this thread only just before it returns; it is read only after join,
    // so join orders the two accesses.
    std::thread closer([&] {
        for (int tries = 0; tries < 1000 && !done; ++tries) {
            struct Search {
                HWND owner;
                HWND box;
            } search{owner, nullptr};
            EnumWindows(
                [](HWND w, LPARAM p) -> BOOL {
                    auto* s = reinterpret_cast<Search*>(p);
                    wchar_t cls[16] = {};
                    DWORD pid = 0;
                    GetWindowThreadProcessId(w, &pid);
                    GetClassNameW(w, cls, 16);
                    // "#32770" is the system dialog class that message boxes use; checking the
                    // process and the owner keeps other dialogs from being taken for this box.
                    if (pid == GetCurrentProcessId() && std::wstring(cls) == L"#32770" &&
                        GetWindow(w, GW_OWNER) == s->owner) {
                        s->box = w;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&search));
            if (search.box) {
                wchar_t text[256] = {};
                GetWindowTextW(search.box, text, 256);
                caption = text;
                // Posting instead of sending keeps this thread from waiting on the window thread;
                // IDOK is the answer checked at 355.
                PostMessageW(search.box, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(10);
        }
    });
    const int answer = show();
    done = true;
    closer.join();
    EXPECT_EQ(answer, IDOK);
    return caption;
}

TEST_F(WindowHelpersTest, MessageBoxTitleFollowsTheCurrentLanguage) {
    // The programs' titles read the same in both languages; a key that differs shows
    // that the caption is looked up at each call.
    register_program({"btn.cancel", kDeveloperStyle});
    set_language("pt-BR");
    EXPECT_EQ(caption_of_next_message_box(window_, [] { return show_message(L"um", MB_OK); }),
              L"Cancelar");
    set_language("en-US");
    EXPECT_EQ(caption_of_next_message_box(window_, [] { return show_message(L"two", MB_OK); }),
              L"Cancel");
    // Re-registering takes effect at the next call: the language is still en-US, and the caption
    // comes from the app.title key.
    register_program({"app.title", kPlayerStyle});
    EXPECT_EQ(caption_of_next_message_box(window_, [] { return show_message(L"three", MB_OK); }),
              L"Varnok Recompiler");
}

// The result must equal MulDiv(640, dpi, 96): at 144 DPI that is 960. With no main window the
// scale is 96 DPI, so 640 stays 640.
TEST_F(WindowHelpersTest, ScaleForWindowUsesTheWindowsDpi) {
    const int dpi = static_cast<int>(GetDpiForWindow(window_));
    ASSERT_GT(dpi, 0);
    EXPECT_EQ(scale_for_window(640), MulDiv(640, dpi, 96));
    set_main_window(nullptr);
    EXPECT_EQ(scale_for_window(640), 640) << "96 DPI before the main window exists";
}

// Texts with little room in the two windows' layouts at 96 DPI (less what a button's
// frame or a list cell's margin takes).
TEST_F(WindowHelpersTest, ShortLabelsFitTheirPlaces) {
    set_main_window(nullptr); // measure at 96 DPI
    create_ui_font();
    ASSERT_NE(ui_font(), nullptr);
    // The shared font is selected into the window's DC so GetTextExtentPoint32W measures with it;
    // the old object is put back and the DC released after every text is measured.
    HDC dc = GetDC(window_);
    ASSERT_NE(dc, nullptr);
    const HGDIOBJ old = SelectObject(dc, ui_font());
    struct Case {
        const char* key;
        int width;
    };
    const Case cases[] = {
        {"lang.label", 70},
        {"dev.bld.type", 50},
        {"browse", 86},
        {"btn.cancel", 86},
        {"btn.open", 86},
        {"btn.play", 86},
        {"dev.exp.open", 86},
        {"btn.help", 100},
        {"btn.build", 140},
        {"dev.exp.run", 160},
        {"dev.bld.run", 190},
        {"dev.insp.run", 160},
        {"dev.insp.col.kind", 80},
        {"dev.insp.col.id", 30},
        {"dev.insp.col.mod", 40},
        {"dev.kind.config", 80},
        {"dev.kind.generated", 80},
        {"dev.kind.functions", 80},
        {"dev.origin.install", 70},
        {"dev.origin.builder", 70},
        {"dev.origin.none", 70},
        {"dev.state.unverified", 180},
        {"dev.state.pending", 180},
        {"dev.mod.yes", 40},
        {"dev.mod.no", 40},
        // One-line full rows of the two windows at their smallest sizes.
        {"app.intro", 560},
        {"portable.check", 540},
        {"disc.label", 560},
        {"out.label", 560},
        {"dev.bld.disc", 610},
        {"dev.bld.disc2", 610},
        {"dev.insp.dir", 610},
        {"dev.clean", 590},
        // Two-line rows, with room for where the lines break.
        {"portable.off", 900},
        {"portable.on", 900},
        {"dev.exp.intro", 1000},
        {"dev.bld.intro", 1000},
    };
    // Every key is measured in every language the program offers, each time against the same width
    // in pixels at 96 DPI.
    for (const Language* lang : languages()) {
        set_language(lang->code);
        for (const Case& c : cases) {
            const std::wstring text = tr(c.key);
            SIZE size{};
            ASSERT_TRUE(
                GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size));
            EXPECT_LE(size.cx, c.width) << c.key << " in " << lang->code;
        }
    }
    SelectObject(dc, old);
    ReleaseDC(window_, dc);
}

// post must queue the message for the window with wParam 0 and the pointer in lParam; PeekMessage
// with PM_REMOVE takes it off the queue so it is not dispatched later.
TEST_F(WindowHelpersTest, WindowPosterPostsToALiveWindowOnly) {
    WindowPoster poster(window_);
    int payload = 7;
    EXPECT_TRUE(poster.targetAlive());
    ASSERT_TRUE(poster.post(WM_APP + 3, &payload));
    MSG msg{};
    ASSERT_TRUE(PeekMessageW(&msg, window_, WM_APP + 3, WM_APP + 3, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 0u);
    EXPECT_EQ(reinterpret_cast<int*>(msg.lParam), &payload);

    // window_ is cleared so TearDown does not destroy the window twice; afterwards the poster must
    // see the target as gone, and neither post nor post_final may succeed.
    DestroyWindow(window_);
    window_ = nullptr;
    EXPECT_FALSE(poster.targetAlive());
    EXPECT_FALSE(poster.post(WM_APP + 3, &payload));
    auto result = std::make_unique<int>(3);
    EXPECT_FALSE(post_final(poster, WM_APP + 3, std::move(result)));
}

// The helpers for the Documents and local app data folders must agree with known_folder; an id
// that no shell folder has yields an empty string.
TEST(KnownFolderTest, ShellFoldersAreKnownAndAnUnknownIdIsEmpty) {
    const std::wstring documents = vk::known_folder(FOLDERID_Documents);
    EXPECT_FALSE(documents.empty());
    EXPECT_EQ(documents_folder(), std::filesystem::path(documents));
    const std::wstring local = vk::known_folder(FOLDERID_LocalAppData);
    EXPECT_FALSE(local.empty());
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(local)));
    EXPECT_EQ(local_app_data_folder(), std::filesystem::path(local));
    const KNOWNFOLDERID unknown = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_EQ(vk::known_folder(unknown), L"");
}

// scale must match MulDiv in every case listed, including 0 DPI, negative values and INT_MIN and
// INT_MAX. The rounding must match too: 3 at 120 DPI is 3.75, which MulDiv rounds to 4.
TEST(LayoutWin32Test, ScaleAgreesWithMulDiv) {
    for (int dpi : {0, 72, 96, 120, 144, 168, 192, 240, 288}) {
        for (int value : {-1000, -97, -3, -1, 0, 1, 3, 7, 12, 24, 70, 97, 640, 960, 100000,
                          INT_MAX / 2, INT_MAX, INT_MIN}) {
            EXPECT_EQ(scale(value, dpi), MulDiv(value, dpi, 96)) << value << " at " << dpi;
        }
    }
}

// Each preferred language must come as a single non-empty code containing a hyphen and no NUL
// character.
TEST(PreferredLanguagesTest, WindowsNamesItsLanguagesAsCodes) {
    const std::vector<std::wstring> codes = preferred_ui_languages();
    ASSERT_FALSE(codes.empty());
    for (const std::wstring& code : codes) {
        EXPECT_FALSE(code.empty());
        EXPECT_EQ(code.find(L'\0'), std::wstring::npos);
        EXPECT_NE(code.find(L'-'), std::wstring::npos) << "a code like en-US";
    }
}

} // namespace
} // namespace vk::ui
