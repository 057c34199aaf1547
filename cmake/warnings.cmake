# Warnings as errors on our own code only; libraries come in as system headers.
add_library(project_warnings INTERFACE)
set(WILDACRE_GCC_LIKE_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Werror)
target_compile_options(project_warnings INTERFACE
    "$<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:${WILDACRE_GCC_LIKE_WARNINGS}>"
    "$<$<CXX_COMPILER_ID:MSVC>:/W4;/WX;/permissive->")
