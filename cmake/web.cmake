# The browser build (emcmake cmake --preset web, as scripts/web.sh runs it): the same targets as the
# desktop's, on the libraries scripts/web_deps.sh built for the browser from Debian's sources. The
# emscripten toolchain finds nothing of the machine's, so each library is named here by its file.

set(HO_WEB_DEPS "${PROJECT_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "the libraries built for the browser")
if(NOT EXISTS "${HO_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "no browser libraries in ${HO_WEB_DEPS}: run scripts/web.sh, which builds them first")
endif()

# The browser's C++ library lacks a few C++20 pieces the game uses; these headers stand in, ahead of it.
include_directories(BEFORE "${PROJECT_SOURCE_DIR}/platform/web/compat")

# Every object shares one memory with the browser's threads. Emscripten compiles catching away
# unless told: the game catches what bad input throws (the command line, scene files), so it keeps it.
# Its catching goes through JavaScript (a tenth of a level 10 frame). WebAssembly's own
# (-fwasm-exceptions) catches nothing with threads under this LLVM (14): its code writes the landing
# pad's context to a plain global, which libunwind keeps per thread.
add_compile_options(-pthread -fexceptions)
# The stand-in <coroutine> is the experimental one, which the compiler warns of at every routine.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>)
add_link_options(-pthread -fexceptions)

function(ho_web_library name file)
  add_library(${name} STATIC IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${HO_WEB_DEPS}/lib/${file}")
  target_include_directories(${name} SYSTEM INTERFACE ${ARGN})
endfunction()

function(ho_web_headers name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${name} SYSTEM INTERFACE "${HO_WEB_DEPS}/include")
endfunction()

ho_web_library(SDL2::SDL2 libSDL2.a "${HO_WEB_DEPS}/include" "${HO_WEB_DEPS}/include/SDL2")
ho_web_library(fmt::fmt libfmt.a "${HO_WEB_DEPS}/include")
ho_web_library(SQLite::SQLite3 libsqlite3.a "${HO_WEB_DEPS}/include")
ho_web_library(Vorbis::vorbis libvorbis.a "${HO_WEB_DEPS}/include")
ho_web_library(Ogg::ogg libogg.a "${HO_WEB_DEPS}/include")
ho_web_library(PkgConfig::VORBISFILE libvorbisfile.a "${HO_WEB_DEPS}/include")
target_link_libraries(PkgConfig::VORBISFILE INTERFACE Vorbis::vorbis Ogg::ogg)
ho_web_headers(glm::glm)
ho_web_headers(nlohmann_json::nlohmann_json)
ho_web_headers(CLI11::CLI11)
# WebGL 2 is GLES 3.0, whose headers emscripten has; nothing to load functions with.
add_library(PkgConfig::EPOXY INTERFACE IMPORTED GLOBAL)

set(BULLET_INCLUDE_DIRS "${HO_WEB_DEPS}/include/bullet")
set(BULLET_LIBRARIES "${HO_WEB_DEPS}/lib/libBulletDynamics.a" "${HO_WEB_DEPS}/lib/libBulletCollision.a"
                     "${HO_WEB_DEPS}/lib/libLinearMath.a")
# Found by name on the desktop; given here, so those finds stop at once.
set(IMGUI_LIBRARY "${HO_WEB_DEPS}/lib/libimgui.a" CACHE FILEPATH "" FORCE)
set(HO_IMGUI_INCLUDE_DIR "${HO_WEB_DEPS}/include/imgui")
set(STB_LIBRARY "${HO_WEB_DEPS}/lib/libstb.a" CACHE FILEPATH "" FORCE)
set(RECAST_INCLUDE_DIR "${HO_WEB_DEPS}/include/recastnavigation" CACHE PATH "" FORCE)
set(RECAST_LIBRARY "${HO_WEB_DEPS}/lib/libRecast.a" CACHE FILEPATH "" FORCE)
set(DETOUR_LIBRARY "${HO_WEB_DEPS}/lib/libDetour.a" CACHE FILEPATH "" FORCE)
set(DETOUR_CROWD_LIBRARY "${HO_WEB_DEPS}/lib/libDetourCrowd.a" CACHE FILEPATH "" FORCE)


# Inside the page the content is a folder of the package, where the game looks for it.
set(HO_GAME_CONTENT_DIR "/content")

# The page: the game's program, its package of files, and index.html beside them in build/web.
function(ho_web_page target)
  set(font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
  set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${HO_WEB_OUTPUT_DIR}")
  target_link_options(${target} PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    # Threads come from a pool made at start: a thread asked for later than that would need the
    # browser's turn to start, and the game waits for its helpers within the frame. At most eight
    # run at once: a load's mesh builders (seven beside the loading thread) and the sounds made
    # ahead. Each is a worker with a script heap of its own, about 5 MB, so the pool holds no more;
    # one asked for past it is refused, and the game does that work on the thread that asked.
    -sPTHREAD_POOL_SIZE=8 -sPTHREAD_POOL_SIZE_STRICT=2 -sDEFAULT_PTHREAD_STACK_SIZE=1MB -sTOTAL_STACK=4MB
    -sINITIAL_MEMORY=160MB -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=1GB
    -sENVIRONMENT=web,worker -sEXIT_RUNTIME=0 -sALLOW_BLOCKING_ON_MAIN_THREAD=1
    -sEXPORTED_RUNTIME_METHODS=[callMain,FS]
    -lidbfs.js "--js-library=${PROJECT_SOURCE_DIR}/platform/web/browser.js"
    "--preload-file=${PROJECT_SOURCE_DIR}/content@/content"
    "--preload-file=${font}@${font}"
    "--exclude-file=*.md")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${PROJECT_SOURCE_DIR}/web/index.html" "${HO_WEB_OUTPUT_DIR}/index.html"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${PROJECT_SOURCE_DIR}/web/page.js" "${HO_WEB_OUTPUT_DIR}/page.js")
  file(GLOB_RECURSE content CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/content/*")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${PROJECT_SOURCE_DIR}/platform/web/browser.js" ${content})
endfunction()
