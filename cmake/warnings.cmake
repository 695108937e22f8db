# Warnings for our own code: -Wall -Wextra -Werror on both compilers.
function(vk_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()
