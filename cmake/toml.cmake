# toml++ 3 is header-only. The host build takes Debian's package; the cross build
# cannot put /usr/include on its path (glibc headers would win over MinGW's), so it
# gets a folder in the build tree that holds only a link to the toml++ headers.
find_path(VK_TOMLPP_DIR toml++/toml.h
          PATHS /usr/include /usr/local/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_library(vk_tomlpp INTERFACE)
if(CMAKE_CROSSCOMPILING)
    set(_shadow ${CMAKE_BINARY_DIR}/_tomlpp_include)
    file(MAKE_DIRECTORY ${_shadow})
    file(CREATE_LINK ${VK_TOMLPP_DIR}/toml++ ${_shadow}/toml++ SYMBOLIC)
    target_include_directories(vk_tomlpp SYSTEM INTERFACE ${_shadow})
else()
    target_include_directories(vk_tomlpp SYSTEM INTERFACE ${VK_TOMLPP_DIR})
endif()
target_compile_definitions(vk_tomlpp INTERFACE TOML_EXCEPTIONS=1)
