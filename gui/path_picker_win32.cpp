/*
 * Windows side of the picker. is_plain_directory reads a path's attributes and, for a reparse
 * point, its tag, then hands both to is_plain_directory_entry. pick_path creates the shell's
 * file-open dialog and sets its options, filters, title and picker_start_folder's folder. It shows
 * the dialog over main_window and returns the chosen file system path. ComRef releases its pointer
 * when it leaves scope, so each early return frees what was created.
 */
#include "gui/path_picker.h"

#include "gui/localisation.h"
#include "gui/window_helpers.h"

#include <shobjidl.h>
#include <windows.h>

namespace vk::ui {

namespace {

// Owns one COM interface pointer.
template <class T>
class ComRef {
  public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() {
        if (p_) {
            p_->Release();
        }
    }
    T* operator->() const { return p_; }
    T* get() const { return p_; }
    T** put() { return &p_; }
    // This is for out parameters typed void**, such as those of CoCreateInstance and
    // SHCreateItemFromParsingName.
    void** put_void() { return reinterpret_cast<void**>(&p_); }

  private:
    T* p_ = nullptr;
};

void set_start_folder(IFileOpenDialog& dialog, const std::filesystem::path& folder) {
    // An empty folder, or one the shell cannot parse, leaves the dialog at its own default folder.
    if (folder.empty()) {
        return;
    }
    ComRef<IShellItem> item;
    if (SUCCEEDED(SHCreateItemFromParsingName(folder.c_str(), nullptr, IID_IShellItem,
                                              item.put_void()))) {
        dialog.SetFolder(item.get());
    }
}

} // namespace

bool is_plain_directory(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    DWORD tag = 0;
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // For a reparse point FindFirstFileW names its tag in dwReserved0; a tag that
        // cannot be read counts as a link, as before.
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW(path.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            // When the reparse tag cannot be read, the directory counts as not plain.
            return false;
        }
        FindClose(search);
        tag = found.dwReserved0;
    }
    return is_plain_directory_entry(attributes, tag);
}

std::wstring pick_path(bool folder, const std::wstring& current, const std::wstring& title,
                       const std::filesystem::path& whenEmpty) {
    ComRef<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFileOpenDialog, dialog.put_void()))) {
        return {};
    }
    FILEOPENDIALOGOPTIONS options = 0;
    // The dialog's existing options are kept, and only ours are added.
    dialog->GetOptions(&options);
    options |= folder ? FOS_FORCEFILESYSTEM | FOS_PICKFOLDERS : FOS_FILEMUSTEXIST;
    dialog->SetOptions(options);
    if (!folder) {
        const std::wstring cdi = tr("dlg.cdi_filter");
        const std::wstring all = tr("dlg.all_files");
        // The filter names point into cdi and all, which live until the function returns, past
        // SetFileTypes.
        const COMDLG_FILTERSPEC types[] = {{cdi.c_str(), L"*.cdi"}, {all.c_str(), L"*.*"}};
        dialog->SetFileTypes(2, types);
    }
    dialog->SetTitle(title.c_str());
    set_start_folder(*dialog.get(),
                     picker_start_folder(std::filesystem::path(current), folder, whenEmpty));
    // Show also fails when the user cancels, and that gives the same empty result.
    if (FAILED(dialog->Show(main_window()))) {
        return {};
    }
    ComRef<IShellItem> item;
    if (FAILED(dialog->GetResult(item.put()))) {
        return {};
    }
    PWSTR chosen = nullptr;
    std::wstring result;
    // An item without a file system path fails here and leaves the result empty. CoTaskMemFree
    // accepts a null pointer.
    if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &chosen)) && chosen) {
        result = chosen;
    }
    CoTaskMemFree(chosen);
    return result;
}

} // namespace vk::ui
