# toml++ 3 from its headers. The host build takes Debian's package; the cross build
# cannot put /usr/include on its path (glibc headers would win over MinGW's), so it
# gets a folder in the build tree that holds only a link to the toml++ headers. The
# library's own code is compiled once, in vk_tomlpp, not in every file that uses it.
find_path(VK_TOMLPP_DIR toml++/toml.h
          PATHS /usr/include /usr/local/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
add_library(vk_tomlpp STATIC ${CMAKE_SOURCE_DIR}/foundation/tomlpp.cpp)
if(CMAKE_CROSSCOMPILING)
    set(_shadow ${CMAKE_BINARY_DIR}/_tomlpp_include)
    file(MAKE_DIRECTORY ${_shadow})
    file(CREATE_LINK ${VK_TOMLPP_DIR}/toml++ ${_shadow}/toml++ SYMBOLIC)
    target_include_directories(vk_tomlpp SYSTEM PUBLIC ${_shadow})
else()
    target_include_directories(vk_tomlpp SYSTEM PUBLIC ${VK_TOMLPP_DIR})
endif()
target_compile_definitions(vk_tomlpp PUBLIC TOML_EXCEPTIONS=1 TOML_HEADER_ONLY=0)
