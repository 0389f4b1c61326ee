#!/usr/bin/env bash
# Builds the libraries the browser build links, from Debian's own source packages, with emscripten,
# into build/web-deps/prefix. Emscripten's ports cannot be fetched here (its cache is frozen), and the
# machine's libraries are built for the machine, so each library is built once for the browser and
# kept: a library whose stamp is there is not built again.
#
# The source packages come through a private apt directory whose only list is a deb-src copy of the
# archive the machine's apt already uses; the machine's own sources are never touched.
set -euo pipefail
cd "$(dirname "$0")/.."

deps="$PWD/build/web-deps"
apt_dir="$deps/apt"
src="$deps/src"
work="$deps/build"
prefix="$deps/prefix"
jobs="${HO_WEB_JOBS:-4}"
# Every object shares one memory with the browser's threads, so every library is built for threads.
flags="-pthread -O2"
# Emscripten's optimiser runs on node and needs Debian's acorn module, which node does not look for.
export NODE_PATH=/usr/share/nodejs

mkdir -p "$src" "$work" "$prefix/include" "$prefix/lib"

apt_private=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")

# A deb-src entry for each deb entry of the machine's own lists, in a folder of our own.
private_apt_lists() {
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    local out="$apt_dir/sources.list.d/web-deps.sources"
    : >"$out.new"
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && sed 's/^Types: deb$/Types: deb-src/' "$f" >>"$out.new" && echo >>"$out.new"
    done
    if [ -f /etc/apt/sources.list ]; then
        grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$apt_dir/sources.list.d/web-deps.list" || true
    fi
    mv "$out.new" "$out"
    apt-get "${apt_private[@]}" update -qq
}

# Unpacks the source package into src/ once; prints its folder.
source_of() {
    local package="$1"
    local found
    found=$(find "$src" -maxdepth 1 -mindepth 1 -type d -name "$package-[0-9]*" | head -n1)
    if [ -z "$found" ]; then
        [ -d "$apt_dir/lists" ] && ls "$apt_dir/lists" | grep -q Sources || private_apt_lists >&2
        (cd "$src" && apt-get "${apt_private[@]}" source -qq "$package" >&2)
        found=$(find "$src" -maxdepth 1 -mindepth 1 -type d -name "$package-[0-9]*" | head -n1)
    fi
    [ -n "$found" ] || { echo "web deps: no source for $package" >&2; exit 1; }
    echo "$found"
}

built() { [ -f "$prefix/.built-$1" ]; }
mark_built() { touch "$prefix/.built-$1"; }

cmake_library() {
    local name="$1" dir="$2"
    shift 2
    emcmake cmake -S "$dir" -B "$work/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" "$@" >"$work/$name.log" 2>&1 \
        && cmake --build "$work/$name" -j "$jobs" >>"$work/$name.log" 2>&1 \
        && cmake --install "$work/$name" >>"$work/$name.log" 2>&1 \
        || { echo "web deps: $name failed; see $work/$name.log" >&2; tail -n 20 "$work/$name.log" >&2; exit 1; }
}

build_sdl2() {
    cmake_library sdl2 "$(source_of libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
}

build_bullet() {
    cmake_library bullet "$(source_of bullet)" -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
        -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
        -DBUILD_BULLET3=OFF -DINSTALL_LIBS=ON -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF
}

build_recast() {
    cmake_library recast "$(source_of recastnavigation)" -DRECASTNAVIGATION_DEMO=OFF \
        -DRECASTNAVIGATION_TESTS=OFF -DRECASTNAVIGATION_EXAMPLES=OFF
}

# Its type-size checks run a test program, which a threaded browser build cannot run here: the sizes
# are the browser's own (wasm32).
build_ogg() {
    local sizes=() t
    for t in INT16:2 UINT16:2 U_INT16:2 INT32:4 UINT32:4 U_INT32:4 INT64:8 SHORT:2 INT:4 LONG:4 LONG_LONG:8; do
        sizes+=("-D${t%%:*}_SIZE=${t##*:}" "-DHAVE_${t%%:*}_SIZE=TRUE")
    done
    cmake_library ogg "$(source_of libogg)" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF "${sizes[@]}"
}

# Its CMake looks for Ogg, which the browser's toolchain finds only in our prefix.
build_vorbis() {
    cmake_library vorbis "$(source_of libvorbis)" -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
        -DBUILD_TESTING=OFF
}

build_fmt() {
    cmake_library fmt "$(source_of fmtlib)" -DFMT_TEST=OFF -DFMT_DOC=OFF -DFMT_INSTALL=ON
}

# The source package is SQLite's whole tree; its single-file form is generated with the machine's own
# compiler and tclsh, then compiled for the browser.
build_sqlite() {
    local dir
    dir=$(source_of sqlite3)
    local out="$work/sqlite"
    mkdir -p "$out"
    (cd "$out" && "$dir/configure" --disable-tcl >"$out.log" 2>&1 && make -j "$jobs" sqlite3.c >>"$out.log" 2>&1) \
        || { echo "web deps: the single-file SQLite failed; see $out.log" >&2; exit 1; }
    emcc $flags -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -c "$out/sqlite3.c" -o "$out/sqlite3.o"
    emar rcs "$prefix/lib/libsqlite3.a" "$out/sqlite3.o"
    cp "$out/sqlite3.h" "$dir/src/sqlite3ext.h" "$prefix/include/" 2>/dev/null || cp "$out/sqlite3.h" "$prefix/include/"
}

# Dear ImGui as Debian's own makefile builds its core, with the rect packer and TrueType reader it ships.
build_imgui() {
    local dir
    dir=$(source_of imgui)
    local out="$work/imgui"
    mkdir -p "$out" "$prefix/include/imgui"
    local f objects=()
    for f in imgui imgui_draw imgui_tables imgui_widgets; do
        em++ $flags -std=c++17 -I"$dir" -c "$dir/$f.cpp" -o "$out/$f.o" &
        objects+=("$out/$f.o")
    done
    wait
    emar rcs "$prefix/lib/libimgui.a" "${objects[@]}"
    cp "$dir"/imgui.h "$dir"/imconfig.h "$dir"/imgui_internal.h "$dir"/imstb_*.h "$prefix/include/imgui/"
}

# Header-only libraries are the same for every target: their Debian packages' headers (installed by
# the setup step) are copied in, so no machine include folder is ever on the browser's path.
copy_headers() {
    local dir
    for dir in glm nlohmann CLI; do
        rm -rf "${prefix:?}/include/$dir"
        cp -r "/usr/include/$dir" "$prefix/include/$dir"
    done
    mkdir -p "$prefix/include/stb"
    cp /usr/include/stb/stb_image_write.h /usr/include/stb/stb_image.h /usr/include/stb/stb_rect_pack.h \
        /usr/include/stb/stb_truetype.h "$prefix/include/stb/"
    printf '#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb/stb_image_write.h>\n' >"$work/stb.c"
    emcc $flags -I"$prefix/include" -c "$work/stb.c" -o "$work/stb.o"
    emar rcs "$prefix/lib/libstb.a" "$work/stb.o"
}

for library in ${HO_WEB_LIBRARIES:-headers sqlite fmt imgui recast bullet ogg vorbis sdl2}; do
    built "$library" && continue
    echo "web deps: building $library for the browser"
    start=$SECONDS
    case "$library" in
    headers) copy_headers ;;
    *) "build_$library" ;;
    esac
    mark_built "$library"
    echo "web deps: $library built in $((SECONDS - start)) s"
done
