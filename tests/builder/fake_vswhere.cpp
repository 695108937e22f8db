// A fake vswhere for the toolchain tests: prints what fake_vswhere.txt beside it holds
// after its first line, and exits with the code that first line gives. It tests our
// discovery protocol only; it knows nothing of Visual Studio.
#include "foundation/file_util.h"
#include "tests/foundation/process_os.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main() {
    vk::test::set_binary_stdout();
    std::ifstream in(vk::exe_dir() / "fake_vswhere.txt", std::ios::binary);
    std::string code;
    std::getline(in, code);
    const std::string rest((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::fwrite(rest.data(), 1, rest.size(), stdout);
    return code.empty() ? 1 : std::stoi(code);
}
