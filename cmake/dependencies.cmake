# Every library comes from the system (scripts/install-deps installs the Debian packages).
# Nothing is fetched at configure or build time.
if(EMSCRIPTEN)
    include(web)
    return()
endif()
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

# GLM is header-only and ships no pkg-config file on Debian.
find_path(GLM_INCLUDE_DIR glm/glm.hpp REQUIRED)
add_library(wildacre_glm INTERFACE)
target_include_directories(wildacre_glm SYSTEM INTERFACE ${GLM_INCLUDE_DIR})
target_compile_definitions(wildacre_glm INTERFACE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)

# Recast and Detour: headers under <recastnavigation/...>, no pkg-config or CMake config.
find_path(RECAST_INCLUDE_DIR recastnavigation/Recast.h REQUIRED)
foreach(lib Recast Detour DetourTileCache DetourCrowd)
    find_library(RECAST_${lib}_LIBRARY ${lib} REQUIRED)
endforeach()
add_library(wildacre_recast INTERFACE)
target_include_directories(wildacre_recast SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
target_link_libraries(wildacre_recast INTERFACE
    ${RECAST_DetourTileCache_LIBRARY} ${RECAST_DetourCrowd_LIBRARY}
    ${RECAST_Detour_LIBRARY} ${RECAST_Recast_LIBRARY})
set(WILDACRE_NAV_SKIP "/navigation/detail/web/")

# stb (PNG writing, TrueType rasterising): header-only.
find_path(STB_INCLUDE_DIR stb/stb_image_write.h REQUIRED)
add_library(wildacre_stb INTERFACE)
target_include_directories(wildacre_stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})

if(WILDACRE_WINDOWED)
    find_package(SDL2 REQUIRED)
    find_package(OpenAL REQUIRED)
    pkg_check_modules(GLES REQUIRED IMPORTED_TARGET glesv2 egl)
endif()

if(WILDACRE_TESTS)
    find_package(GTest REQUIRED)
endif()
if(WILDACRE_BENCH)
    find_package(benchmark REQUIRED)
endif()

# PLplot draws the balance report's charts (`wildacre simulate`), through its cairo PNG device.
pkg_check_modules(PLPLOT REQUIRED IMPORTED_TARGET plplot)

# JSON for the profile tool and the scripted sessions' state dumps.
find_package(nlohmann_json 3 REQUIRED)
