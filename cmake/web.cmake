# The browser build (the `web` preset, with emscripten's toolchain). Libraries come from Debian's
# header-only packages, seen through a folder of links so the compiler never reads the host's own C
# headers; the browser gives the GL, the sound and the files. The compatibility header fills in what
# emscripten's standard library lacks.
set(WILDACRE_WEB_DIR ${CMAKE_CURRENT_SOURCE_DIR}/src/platform/backend/web)
set(web_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${web_headers})
foreach(dir glm nlohmann stb)
    if(NOT EXISTS /usr/include/${dir})
        message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/install-deps")
    endif()
    file(CREATE_LINK /usr/include/${dir} ${web_headers}/${dir} SYMBOLIC)
endforeach()

# Coroutines that hand over straight to another (a sequence awaiting a sequence) need real tail calls,
# or a long chain of them runs out of stack.
add_compile_options(-include ${WILDACRE_WEB_DIR}/compat/WebCompat.h -fwasm-exceptions -mtail-call -pthread
    -Wno-deprecated-experimental-coroutine -Wno-error=unused-const-variable)
include_directories(BEFORE SYSTEM ${WILDACRE_WEB_DIR}/compat)
add_link_options(-fwasm-exceptions -mtail-call -pthread)

add_library(Threads::Threads INTERFACE IMPORTED)

add_library(wildacre_glm INTERFACE)
target_include_directories(wildacre_glm SYSTEM INTERFACE ${web_headers})
target_compile_definitions(wildacre_glm INTERFACE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)

add_library(wildacre_stb INTERFACE)
target_include_directories(wildacre_stb SYSTEM INTERFACE ${web_headers})

add_library(nlohmann_json_web INTERFACE)
target_include_directories(nlohmann_json_web SYSTEM INTERFACE ${web_headers})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json_web)

# Navigation in the browser: the facility's own half in navigation/detail/web, over the navigation
# library's WebAssembly build (see web-targets.cmake); the native half's files are left out.
add_library(wildacre_recast INTERFACE)
target_compile_definitions(wildacre_recast INTERFACE WILDACRE_NAV_WEB=1)
set(WILDACRE_NAV_SKIP "/navigation/detail/(TiledNavMesh|TiledNavMeshQueries|AgentCrowd)\\.cpp$")

# The balance plots' library is a native one: the browser build's `simulate` does without them
# (web-targets.cmake swaps BalancePlots.cpp for cmake/web/NoBalancePlots.cpp).
add_library(PkgConfig::PLPLOT INTERFACE IMPORTED)
