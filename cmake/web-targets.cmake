# The browser build's back end and programs, after the rest of the tree is declared:
# - wildacre_gles and wildacre_openal, the same halves every window uses, on the browser's WebGL2 and
#   OpenAL;
# - wildacre_web, the canvas, input and frame loop;
# - `wildacre`, the command line under node (the headless game and scripted sessions, on the real file
#   system), and `wildacre-page`, the game in a page, written to build/web/ with index.html.
wildacre_library(wildacre_gles src/platform/backend/gles PUBLIC wildacre_ui PRIVATE wildacre_stb)
wildacre_library(wildacre_openal src/platform/backend/openal PUBLIC wildacre_audio)
wildacre_library(wildacre_web src/platform/backend/web PUBLIC wildacre_gles wildacre_openal)
target_compile_definitions(wildacre_gles PUBLIC WILDACRE_HAS_GLES=1)
target_compile_definitions(wildacre_openal PUBLIC WILDACRE_HAS_OPENAL=1)
target_compile_definitions(wildacre_web PUBLIC WILDACRE_HAS_WEB=1)
target_link_libraries(wildacre_app PUBLIC wildacre_web)
get_target_property(app_sources wildacre_app SOURCES)
list(FILTER app_sources EXCLUDE REGEX "/BalancePlots\\.cpp$")
set_property(TARGET wildacre_app PROPERTY SOURCES ${app_sources} ${CMAKE_SOURCE_DIR}/cmake/web/NoBalancePlots.cpp)

# Navigation: the facility's browser half (navigation/detail/web) reaches the navigation library's own
# WebAssembly module through navigation.js; navigation-load.js loads that module before main. Its two
# files come from node_modules (scripts/install-deps --web) into navigation/ beside each program.
set(WILDACRE_NAV_WEB_DIR ${CMAKE_SOURCE_DIR}/src/platform/navigation/detail/web)
set(WILDACRE_NAV_PACKAGE ${WILDACRE_WEB_DIR}/node_modules/@recast-navigation/wasm/dist)
if(NOT EXISTS ${WILDACRE_NAV_PACKAGE}/recast-navigation.wasm.wasm)
    message(FATAL_ERROR "${WILDACRE_NAV_PACKAGE} is missing: run scripts/install-deps --web")
endif()
set(web_common -sINITIAL_MEMORY=268435456 -sPTHREAD_POOL_SIZE=2 -sTOTAL_STACK=1048576
    --js-library ${WILDACRE_NAV_WEB_DIR}/navigation.js --pre-js ${WILDACRE_NAV_WEB_DIR}/navigation-load.js)
function(wildacre_nav_library target folder)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
        ${WILDACRE_NAV_WEB_DIR}/navigation.js ${WILDACRE_NAV_WEB_DIR}/navigation-load.js)
    set(copied "")
    foreach(file recast-navigation.wasm.js recast-navigation.wasm.wasm)
        add_custom_command(OUTPUT ${folder}/navigation/${file}
            COMMAND ${CMAKE_COMMAND} -E copy ${WILDACRE_NAV_PACKAGE}/${file} ${folder}/navigation/${file}
            DEPENDS ${WILDACRE_NAV_PACKAGE}/${file})
        list(APPEND copied ${folder}/navigation/${file})
    endforeach()
    add_custom_target(${target}-navigation ALL DEPENDS ${copied})
endfunction()
target_link_options(wildacre PRIVATE ${web_common} -sENVIRONMENT=node,worker -sNODERAWFS=1 -sEXIT_RUNTIME=1
    -sMAX_WEBGL_VERSION=2
    -sWASM_ASYNC_COMPILATION=0)

set(WILDACRE_PAGE_DIR ${CMAKE_SOURCE_DIR}/build/web)
set(font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
add_executable(wildacre-page src/app/main.cpp)
target_link_libraries(wildacre-page PRIVATE project_warnings wildacre_app)
target_link_options(wildacre-page PRIVATE ${web_common} -sENVIRONMENT=web,worker -sMAX_WEBGL_VERSION=2
    -sMIN_WEBGL_VERSION=2 -lopenal -lidbfs.js -sEXPORTED_RUNTIME_METHODS=FS,callMain
    --preload-file ${font}@${font})
set_target_properties(wildacre-page PROPERTIES OUTPUT_NAME wildacre SUFFIX .js
    RUNTIME_OUTPUT_DIRECTORY ${WILDACRE_PAGE_DIR})
set_property(TARGET wildacre-page APPEND PROPERTY LINK_DEPENDS ${font})
add_custom_command(OUTPUT ${WILDACRE_PAGE_DIR}/index.html
    COMMAND ${CMAKE_COMMAND} -E copy ${WILDACRE_WEB_DIR}/page/index.html ${WILDACRE_PAGE_DIR}/index.html
    DEPENDS ${WILDACRE_WEB_DIR}/page/index.html)
add_custom_target(wildacre-page-files ALL DEPENDS ${WILDACRE_PAGE_DIR}/index.html)
wildacre_nav_library(wildacre ${CMAKE_BINARY_DIR})
wildacre_nav_library(wildacre-page ${WILDACRE_PAGE_DIR})

# The stand-in number conversions checked against the standard's texts (run by tests/web under node).
add_executable(wildacre-compat-check tests/web/CompatCheck.cpp)
target_link_libraries(wildacre-compat-check PRIVATE project_warnings)
target_link_options(wildacre-compat-check PRIVATE -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0 -sEXIT_RUNTIME=1)

target_link_options(wildacre-nav-timing PRIVATE ${web_common} -sENVIRONMENT=node,worker -sNODERAWFS=1
    -sEXIT_RUNTIME=1 -sWASM_ASYNC_COMPILATION=0)
add_dependencies(wildacre-nav-timing wildacre-navigation)

# The navigation tests against the browser build's navigation, under node (run by tests/web).
if(EXISTS /usr/src/googletest/CMakeLists.txt)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    file(GLOB nav_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/platform/navigation/*.cpp)
    add_executable(wildacre-navigation-tests ${nav_tests} ${CMAKE_SOURCE_DIR}/tests/support/HeadlessWorld.cpp)
    target_include_directories(wildacre-navigation-tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(wildacre-navigation-tests PRIVATE project_warnings wildacre_navigation wildacre_headless
        gtest gmock gtest_main)
    target_link_options(wildacre-navigation-tests PRIVATE ${web_common} -sENVIRONMENT=node,worker -sNODERAWFS=1
        -sEXIT_RUNTIME=1 -sWASM_ASYNC_COMPILATION=0)
    add_dependencies(wildacre-navigation-tests wildacre-navigation)
endif()

# The game's suites whose animals, rounds and building farmer walk the navigation mesh, under node
# against the browser build's navigation (run by tests/web).
if(TARGET gtest)
    set(web_game_suites animals round constructions)
    foreach(suite ${web_game_suites})
        file(GLOB_RECURSE suite_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${suite}/*.cpp)
        add_executable(wildacre-${suite}-tests ${suite_tests} ${CMAKE_SOURCE_DIR}/tests/support/HeadlessWorld.cpp
            ${CMAKE_SOURCE_DIR}/tests/support/UiDriver.cpp ${CMAKE_SOURCE_DIR}/tests/support/game/GameContent.cpp)
        target_include_directories(wildacre-${suite}-tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
        target_link_libraries(wildacre-${suite}-tests PRIVATE project_warnings wildacre_app wildacre_content
            gtest gmock gtest_main)
        target_link_options(wildacre-${suite}-tests PRIVATE ${web_common} -sENVIRONMENT=node,worker -sNODERAWFS=1
            -sEXIT_RUNTIME=1 -sWASM_ASYNC_COMPILATION=0 -sMAX_WEBGL_VERSION=2)
        add_dependencies(wildacre-${suite}-tests wildacre-navigation)
    endforeach()
endif()
