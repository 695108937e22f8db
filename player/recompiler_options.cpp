/*
 * Walks the command-line words after the program name once, from left to right. Flags set
 * booleans, while --idioma and the five value options consume the next word. A repeated option
 * overwrites the earlier value.
 */
#include "player/recompiler_options.h"

#include "foundation/text.h"

namespace vk::player {

RecompilerOptions parseRecompilerOptions(const std::vector<std::wstring>& words) {
    RecompilerOptions o;
    struct ValueOption {
        const wchar_t* name;
        std::optional<std::wstring>* target;
    };
    const ValueOption valueOptions[] = {
        {L"--disc", &o.disc}, {L"--disc2", &o.disc2}, {L"--out", &o.out},
        {L"--kit", &o.kit},   {L"--sdl3", &o.sdl3},
    };
    for (size_t i = 1; i < words.size(); ++i) {
        const std::wstring& word = words[i];
        // For the last word hasValue is false, so a trailing value option is skipped and its field
        // stays unset.
        const bool hasValue = i + 1 < words.size();
        if (word == L"--portatil") {
            o.portable = true;
            continue;
        }
        if (word == L"--auto") {
            o.autoMode = true;
            continue;
        }
        if (word == L"--idioma") {
            if (hasValue) {
                o.idioma = vk::to_utf8(words[++i]);
            }
            continue;
        }
        for (const ValueOption& option : valueOptions) {
            if (word == option.name) {
                // Taking words[++i] makes the value skipped as an option, even when it looks like
                // one, such as "--auto".
                if (hasValue) {
                    *option.target = words[++i];
                }
                break;
            }
        }
    }
    return o;
}

} // namespace vk::player
