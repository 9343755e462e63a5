#!/usr/bin/env bash
# Builds the libraries of the text extractor (extract/) for Windows from
# Debian's source packages with MinGW-w64, each once, into the cache beside
# Qt: FreeType (which poppler requires; with MinGW's zlib), libjpeg-turbo
# and OpenJPEG (poppler's decoders of the JPEG and JPEG 2000 images of
# scanned pages), poppler's core (no front-ends, no utilities, no tests),
# minizip, for OCR leptonica (no image formats at all: the helper hands
# it pixels Qt decoded) and tesseract, and libtiff and libwebp, which decode
# the TIFF and WebP pictures that Qt for Windows has no reader of. All static, so guijiqi-extract.exe
# needs no DLL beyond Qt's and MinGW's. Prints the install prefixes,
# separated by ';' (a CMake list).
#
# Each prefix is named after the library's version and a hash of everything
# that shapes it (source version, options, the recipe, and the prefixes of
# the libraries it is built against); the marker file is written only after
# a complete install, so a half-built prefix is never taken as done. The
# source packages stay in the cache (common.sh: record_sources), fetched
# again for a prefix built before they were kept.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/windows/common.sh
exec 3>&1 1>&2   # the prefixes go to stdout, everything else to stderr
here=$PWD/scripts/windows

newest_source_version() {
    apt-cache showsrc "$1" | awk '/^Version:/ { print $2 }' | sort -V | tail -1
}

# Cross-compiling CMake projects: the MinGW sysroot and the given prefixes only.
cross_cmake() {
    local roots=$1
    shift
    cmake -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64 \
        -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc-posix \
        -DCMAKE_CXX_COMPILER=x86_64-w64-mingw32-g++-posix \
        -DCMAKE_RC_COMPILER=x86_64-w64-mingw32-windres \
        -DCMAKE_FIND_ROOT_PATH="/usr/x86_64-w64-mingw32;$roots" \
        -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY \
        -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY \
        -DCMAKE_RULE_MESSAGES=OFF "$@" >/dev/null
}

# cached_build NAME SOURCE_PACKAGE RECIPE KEY_PART...
# Runs RECIPE PREFIX in a work folder holding the unpacked source (src/),
# unless the prefix is complete already; sets built_prefix.
cached_build() {
    local name=$1 package=$2 recipe=$3
    shift 3
    local version upstream key prefix marker work started
    version=$(newest_source_version "$package")
    if [ -z "$version" ]; then
        echo "apt-cache knows no $package source: run apt-get update" >&2
        exit 1
    fi
    upstream=${version%%[-+]*}
    upstream=${upstream#*:}
    key=$(printf '%s\n' "$version" "$@" | sha256sum | cut -c1-10)
    prefix="$cache_dir/$name-win64-$upstream-$key"
    marker="$prefix/.complete"
    built_prefix=$prefix
    if [ -f "$marker" ]; then
        record_sources "$prefix" "$package=$version"
        return 0
    fi

    mkdir -p "$cache_dir"
    # One build at a time per prefix: a second run waits for the first.
    exec 8>"$cache_dir/.lock-$name-$key"
    flock 8
    if [ ! -f "$marker" ]; then
        started=$SECONDS
        work="$cache_dir/work-$name-$key"
        rm -rf "$work" "$prefix"
        mkdir -p "$work"
        echo "Building $name $version for Windows into $prefix (once)"
        fetch_sources "$package=$version" >/dev/null
        (
            cd "$work"
            dpkg-source -x "$sources_dir/$(dsc_name "$package=$version")" src >/dev/null
            "$recipe" "$prefix"
        )
        rm -rf "$work"
        echo "$name $version, built in $((SECONDS - started)) s" > "$marker"
        echo "$name built in $((SECONDS - started)) s"
    fi
    exec 8>&-
    record_sources "$prefix" "$package=$version"
}

# Raise a recipe's number when it changes in a way that changes the result.
freetype_recipe=1
# With MinGW's zlib: without it FreeType compiles in a copy of zlib whose
# symbols clash with the real one that minizip needs.
freetype_options=(-DBUILD_SHARED_LIBS=OFF -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON
    -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DCMAKE_C_FLAGS=-w)
build_freetype() {
    cross_cmake "" -S src -B build -DCMAKE_INSTALL_PREFIX="$1" "${freetype_options[@]}"
    cmake --build build -j"$(jobs_at_most 6)" -- -s
    cmake --install build >/dev/null
}

# The decoders of the images in PDF files that poppler hands to Splash when
# the helper renders a scanned page: libjpeg-turbo (the libjpeg 6b API that
# poppler uses, with its SIMD code, assembled by nasm) for JPEG (DCT), and
# OpenJPEG for JPEG 2000 (JPX); neither with its programs' image formats.
jpeg_recipe=1
jpeg_options=(-DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DREQUIRE_SIMD=ON
    -DCMAKE_ASM_NASM_COMPILER=nasm -DCMAKE_C_FLAGS=-w)
build_jpeg() {
    cross_cmake "" -S src -B build -DCMAKE_INSTALL_PREFIX="$1" "${jpeg_options[@]}"
    cmake --build build -j"$(jobs_at_most 6)" -- -s
    cmake --install build >/dev/null
}

openjpeg_recipe=1
openjpeg_options=(-DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_CODEC=OFF -DBUILD_JPIP=OFF
    -DBUILD_DOC=OFF -DBUILD_TESTING=OFF -DBUILD_PKGCONFIG_FILES=OFF -DCMAKE_C_FLAGS=-w)
build_openjpeg() {
    cross_cmake "" -S src -B build -DCMAKE_INSTALL_PREFIX="$1" "${openjpeg_options[@]}"
    cmake --build build -j"$(jobs_at_most 6)" -- -s
    cmake --install build >/dev/null
}

# poppler's core with its unstable headers (the extractor uses the core's
# text output device, and Splash, which this version always compiles, to
# render the pages that hold only pictures for OCR), libjpeg-turbo and
# OpenJPEG; every other optional dependency off.
# One patch (poppler-relative-paths.patch): on Windows poppler joins the
# paths of its data files through GetFullPathNameA, which breaks them in a
# program folder whose name is not in the ANSI code page.
poppler_recipe=3
poppler_patch="$here/poppler-relative-paths.patch"
poppler_options=(-DBUILD_SHARED_LIBS=OFF -DENABLE_UNSTABLE_API_ABI_HEADERS=ON
    -DENABLE_UTILS=OFF -DENABLE_CPP=OFF -DENABLE_GLIB=OFF -DENABLE_GOBJECT_INTROSPECTION=OFF
    -DENABLE_QT5=OFF -DENABLE_QT6=OFF -DENABLE_BOOST=OFF -DENABLE_LIBCURL=OFF -DENABLE_ZLIB=OFF
    -DENABLE_LIBOPENJPEG=openjpeg2 -DENABLE_CMS=none -DENABLE_DCTDECODER=libjpeg -DFONT_CONFIGURATION=generic
    -DENABLE_RELOCATABLE=OFF -DRUN_GPERF_IF_PRESENT=OFF
    -DBUILD_GTK_TESTS=OFF -DBUILD_QT5_TESTS=OFF -DBUILD_QT6_TESTS=OFF -DBUILD_CPP_TESTS=OFF
    -DBUILD_MANUAL_TESTS=OFF
    -DCMAKE_DISABLE_FIND_PACKAGE_NSS3=ON -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_TIFF=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_Cairo=ON -DCMAKE_DISABLE_FIND_PACKAGE_Fontconfig=ON
    # Static libraries: their headers must not declare dllimport. -w: the
    # warnings of a library's own code are its authors' business.
    "-DCMAKE_C_FLAGS=-DPOPPLER_PRIVATE_STATIC_DEFINE -DOPJ_STATIC -w"
    "-DCMAKE_CXX_FLAGS=-DPOPPLER_PRIVATE_STATIC_DEFINE -DOPJ_STATIC -w")
build_poppler() {
    patch -s -p1 -d src < "$poppler_patch"
    cross_cmake "$freetype_prefix;$jpeg_prefix;$openjpeg_prefix" -S src -B build \
        -DCMAKE_INSTALL_PREFIX="$1" "${poppler_options[@]}"
    cmake --build build -j"$(jobs_at_most 6)" -- -s
    cmake --install build >/dev/null
}

# minizip has no CMake project: its reader, writer (the tests make archives
# with it) and the I/O layer, against the MinGW zlib of Debian's
# libz-mingw-w64-dev.
minizip_recipe=1
minizip_cflags=(-O2 -w -DNOCRYPT -DNOUNCRYPT)
build_minizip() {
    mkdir -p "$1/include/minizip" "$1/lib"
    local f
    for f in ioapi unzip zip; do
        x86_64-w64-mingw32-gcc-posix "${minizip_cflags[@]}" -c "src/$f.c" -o "$f.o"
    done
    x86_64-w64-mingw32-ar rcs "$1/lib/libminizip.a" ioapi.o unzip.o zip.o
    cp src/ioapi.h src/unzip.h src/zip.h "$1/include/minizip/"
}

# OCR. leptonica holds the pictures tesseract reads: built without any image
# format library (zlib, PNG, JPEG, TIFF, GIF, WebP, OpenJPEG), since the
# helper makes its pictures from pixels that Qt decoded.
leptonica_recipe=1
leptonica_options=(-DBUILD_SHARED_LIBS=OFF -DSW_BUILD=OFF -DBUILD_PROG=OFF
    -DCMAKE_DISABLE_FIND_PACKAGE_GIF=ON -DCMAKE_DISABLE_FIND_PACKAGE_JPEG=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON -DCMAKE_DISABLE_FIND_PACKAGE_TIFF=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_ZLIB=ON -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON
    -DCMAKE_C_FLAGS=-w)
build_leptonica() {
    cross_cmake "" -S src -B build -DCMAKE_INSTALL_PREFIX="$1" "${leptonica_options[@]}"
    if [ ! -f build/src/config_auto.h ] \
        || grep -E '^#define HAVE_LIB(GIF|JPEG|JP2K|PNG|TIFF|WEBP|Z) 1' build/src/config_auto.h; then
        echo "leptonica's configuration is missing or names an image format library" >&2
        exit 1
    fi
    cmake --build build -j"$(jobs_at_most 6)" -- -s
    cmake --install build >/dev/null
}

# tesseract's library (and its command, which tries the link), without
# training tools, curl, libarchive, OpenMP, TIFF or ScrollView. The SIMD
# code (SSE4.1, AVX, AVX2, FMA, AVX-512F) is compiled file by file and chosen
# at run time from CPUID; never -march=native, which would tie the
# generic code to the build machine's processor. MinGW's GCC does not align
# the stack to the 32 bytes an AVX spill needs (GCC bug 54412); GCC 12 spills
# none in this code, and should a later one, the assembler encodes aligned
# vector moves as unaligned ones, which cost nothing on processors with AVX.
# TESSERACT_IMAGEDATA_AS_PIX: the lines being recognised are kept as
# pictures, not encoded as PNG in memory, which this leptonica cannot write
# (it warned, and fell back to BMP, on every line).
tesseract_recipe=1
tesseract_options=(-DBUILD_SHARED_LIBS=OFF -DSW_BUILD=OFF -DBUILD_TRAINING_TOOLS=OFF -DBUILD_TESTS=OFF
    -DOPENMP_BUILD=OFF -DGRAPHICS_DISABLED=ON -DDISABLE_CURL=ON -DDISABLE_ARCHIVE=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_TIFF=ON -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON
    -DENABLE_LTO=OFF -DENABLE_OPENCL=OFF -DINSTALL_CONFIGS=OFF
    -DCOMPILER_SUPPORTS_MARCH_NATIVE=OFF "-DCMAKE_CXX_FLAGS=-DTESSERACT_IMAGEDATA_AS_PIX -w -Wa,-muse-unaligned-vector-move")
build_tesseract() {
    # Its command links Windows' sockets library as "Ws2_32", which only a
    # case-insensitive file system finds: MinGW's is libws2_32.a.
    sed -i 's/set(LIB_Ws2_32 Ws2_32)/set(LIB_Ws2_32 ws2_32)/' src/CMakeLists.txt
    cross_cmake "$leptonica_prefix" -S src -B build -DCMAKE_INSTALL_PREFIX="$1" "${tesseract_options[@]}"
    cmake --build build -j"$(jobs_at_most 6)" -- -s
    cmake --install build >/dev/null
}

# The pictures Qt for Windows has no reader of (the helper decodes them
# itself: extract/picturecodecs.cpp): libtiff with the codecs of scanned
# documents (CCITT, LZW, PackBits built in; Deflate with MinGW's zlib, JPEG
# with the libjpeg-turbo above), none of the rarer ones' libraries, no
# programs; libwebp's decoder and encoder (the tests write WebP with it), no
# programs.
tiff_recipe=1
tiff_options=(-DBUILD_SHARED_LIBS=OFF -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF
    -Dtiff-docs=OFF -Dcxx=OFF -Dzlib=ON -Djpeg=ON -Dold-jpeg=ON -Djpeg12=OFF -Djbig=OFF -Dlerc=OFF
    -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Dlibdeflate=OFF -Dpixarlog=OFF -Dsphinx=OFF -DCMAKE_C_FLAGS=-w)
build_tiff() {
    cross_cmake "$jpeg_prefix" -S src -B build -DCMAKE_INSTALL_PREFIX="$1" "${tiff_options[@]}"
    cmake --build build -j"$(jobs_at_most 6)" -- -s
    cmake --install build >/dev/null
}

webp_recipe=1
webp_options=(-DBUILD_SHARED_LIBS=OFF -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF
    -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF
    -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_LIBWEBPMUX=OFF -DWEBP_BUILD_WEBPMUX=OFF
    -DWEBP_BUILD_EXTRAS=OFF -DCMAKE_C_FLAGS=-w)
build_webp() {
    cross_cmake "" -S src -B build -DCMAKE_INSTALL_PREFIX="$1" "${webp_options[@]}"
    cmake --build build -j"$(jobs_at_most 6)" -- -s
    cmake --install build >/dev/null
}

cached_build jpeg libjpeg-turbo build_jpeg "${jpeg_options[@]}" "$jpeg_recipe"
jpeg_prefix=$built_prefix
cached_build openjpeg openjpeg2 build_openjpeg "${openjpeg_options[@]}" "$openjpeg_recipe"
openjpeg_prefix=$built_prefix
cached_build freetype freetype build_freetype "${freetype_options[@]}" "$freetype_recipe"
freetype_prefix=$built_prefix
cached_build poppler poppler build_poppler "${poppler_options[@]}" "$poppler_recipe" "$freetype_prefix" \
    "$jpeg_prefix" "$openjpeg_prefix" "$(sha256sum < "$poppler_patch")"
poppler_prefix=$built_prefix
cached_build minizip minizip build_minizip "${minizip_cflags[@]}" "$minizip_recipe"
minizip_prefix=$built_prefix
cached_build leptonica leptonlib build_leptonica "${leptonica_options[@]}" "$leptonica_recipe"
leptonica_prefix=$built_prefix
cached_build tesseract tesseract build_tesseract "${tesseract_options[@]}" "$tesseract_recipe" \
    "$leptonica_prefix"
tesseract_prefix=$built_prefix
cached_build tiff tiff build_tiff "${tiff_options[@]}" "$tiff_recipe" "$jpeg_prefix"
tiff_prefix=$built_prefix
cached_build webp libwebp build_webp "${webp_options[@]}" "$webp_recipe"
webp_prefix=$built_prefix
roots=("$freetype_prefix" "$jpeg_prefix" "$openjpeg_prefix" "$poppler_prefix" "$minizip_prefix"
    "$leptonica_prefix" "$tesseract_prefix" "$tiff_prefix" "$webp_prefix")
(IFS=';'; echo "${roots[*]}") >&3
