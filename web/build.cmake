# The browser build: the game alone (no tests, benchmarks or fuzz targets)
# compiled to WebAssembly, against the libraries tools/web-deps.sh builds
# into PROWL_WEB_DEPS. The targets the engine and the game link are made
# here under the desktop build's names, so their own CMake files serve both.
set(PROWL_WEB_DEPS "" CACHE PATH "the prefix tools/web-deps.sh installed the wasm libraries into")
if(NOT EXISTS "${PROWL_WEB_DEPS}/lib/libBulletDynamics.a")
  message(FATAL_ERROR "PROWL_WEB_DEPS (\"${PROWL_WEB_DEPS}\") holds no wasm libraries: run tools/web-deps.sh")
endif()
set(CMAKE_EXECUTABLE_SUFFIX ".js")
# Exceptions are how the readers report bad input; the browser needs them on.
add_compile_options(-fexceptions)
# The page's JavaScript snippets name their arguments $0, $1...
add_compile_options(-Wno-dollar-in-identifier-extension -Wno-gnu-zero-variadic-macro-arguments)
# The coroutine types of this emscripten are the experimental ones (see compat/).
add_compile_options(-Wno-deprecated-experimental-coroutine)
# What this emscripten's C++ library lacks of C++20, filled in.
include_directories(BEFORE SYSTEM "${CMAKE_SOURCE_DIR}/web/compat")
add_link_options(-fexceptions)

set(WEB_LIB "${PROWL_WEB_DEPS}/lib")
set(WEB_INCLUDE "${PROWL_WEB_DEPS}/include")
function(web_library name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${ARGV1}"
                                           INTERFACE_LINK_LIBRARIES "${ARGV2}")
endfunction()
web_library(yaml-cpp "${WEB_INCLUDE}" "${WEB_LIB}/libyaml-cpp.a")
web_library(PkgConfig::LIBYAML "${WEB_INCLUDE}" "${WEB_LIB}/libyaml.a")
web_library(SQLite::SQLite3 "${WEB_INCLUDE}" "${WEB_LIB}/libsqlite3.a")
web_library(ZLIB::ZLIB "${WEB_INCLUDE}" "${WEB_LIB}/libz.a")
web_library(PkgConfig::BULLET "${WEB_INCLUDE}/bullet"
  "${WEB_LIB}/libBulletDynamics.a;${WEB_LIB}/libBulletCollision.a;${WEB_LIB}/libLinearMath.a")
web_library(PkgConfig::SDL2 "${WEB_INCLUDE}/SDL2" "${WEB_LIB}/libSDL2.a")
# Emscripten's own OpenAL over Web Audio, and WebGL 2 for drawing.
web_library(PkgConfig::OPENAL "" "-lopenal")
web_library(OpenGL::GL "" "")
web_library(Threads::Threads "" "")
set(RECAST_INCLUDE_DIR "${WEB_INCLUDE}/recastnavigation")
set(RECAST_LIBRARY "${WEB_LIB}/libRecast.a")
set(DETOUR_LIBRARY "${WEB_LIB}/libDetour.a")
set(DETOUR_CROWD_LIBRARY "${WEB_LIB}/libDetourCrowd.a")
enable_language(C)
find_path(STB_INCLUDE_DIR stb_truetype.h PATHS /usr/include PATH_SUFFIXES stb REQUIRED NO_CMAKE_FIND_ROOT_PATH)
add_library(prowl_stb STATIC "${CMAKE_SOURCE_DIR}/web/stb_parts.c")
target_include_directories(prowl_stb SYSTEM PRIVATE "${STB_INCLUDE_DIR}")
target_compile_options(prowl_stb PRIVATE -w)
set(STB_LIBRARY prowl_stb)
# Emscripten's FreeType port is downloaded when first linked, which this
# build cannot do; the page reads only the two fonts shipped in its own data
# file, so the font module keeps stb's reader there (platform/ui/font.cpp).
set(PROWL_FONT_LIBRARY "")

add_subdirectory(platform)
add_subdirectory(game)
add_subdirectory(app)

# What the page loads: the content, the fonts and the baked navigation
# meshes, packed into one data file under the folders the program reads.
set(PROWL_WEB_NAVMESH "" CACHE PATH "the folder of baked .navmesh files to ship")
find_file(PROWL_FONT_FILE DejaVuSans.ttf PATHS /usr/share/fonts/truetype/dejavu REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_file(PROWL_ICON_FONT_FILE forkawesome-webfont.ttf PATHS /usr/share/fonts/truetype/fork-awesome REQUIRED
  NO_CMAKE_FIND_ROOT_PATH)
set(web_files
  "--preload-file=${CMAKE_SOURCE_DIR}/content@/prowl/share/prowl/content"
  "--preload-file=${PROWL_FONT_FILE}@/prowl/share/prowl/fonts/DejaVuSans.ttf"
  "--preload-file=${PROWL_ICON_FONT_FILE}@/prowl/share/prowl/fonts/forkawesome-webfont.ttf")
if(PROWL_WEB_NAVMESH)
  list(APPEND web_files "--preload-file=${PROWL_WEB_NAVMESH}@/prowl/cache/prowl/navmesh")
endif()
target_link_options(prowl PRIVATE
  -O2 -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=134217728 -sEXIT_RUNTIME=0 -sINVOKE_RUN=0
  -sEXPORTED_RUNTIME_METHODS=callMain,ccall,FS,IDBFS
  -sEXPORTED_FUNCTIONS=_main,_prowl_page_rect,_prowl_scene_name,_prowl_page_sizes,_prowl_quality,_prowl_look_away -sFORCE_FILESYSTEM=1 -lidbfs.js ${web_files})
# Function names in the browser's stack traces, at nearly twice the size.
option(PROWL_WEB_PROFILING "Keep function names in the wasm" OFF)
if(PROWL_WEB_PROFILING)
  target_link_options(prowl PRIVATE --profiling-funcs)
endif()
set_property(TARGET prowl APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/build.cmake")
# The page shows the version it is.
set(PROWL_VERSION "${PROJECT_VERSION}")
configure_file("${CMAKE_SOURCE_DIR}/web/index.html" "${CMAKE_BINARY_DIR}/app/index.html" @ONLY)
