#!/usr/bin/env bash
# ThreadSanitizer run of the threaded tests against a Qt Core built with the
# sanitizer. The distribution's Qt is not instrumented: its mutexes wait on a
# futex ThreadSanitizer cannot see, so every hand-over through Qt's queues looks
# like a race. This builds libQt6Core from Debian's own source of the installed Qt
# (same patches, same ABI options), once, into a cache folder outside the tree,
# and runs the tests with it in front of the distribution's copy; Qt's other
# modules and plugins are the distribution's and load against it.
#
#   scripts/tsan.sh             build what is missing, run the threaded tests
#   scripts/tsan.sh --qt-only   only fetch and build the instrumented Qt Core
#   scripts/tsan.sh -- ARGS     pass ARGS on to ctest (e.g. -R imageedit_test_adjust)
#
# MV_TSAN_CACHE names the cache folder, MV_TSAN_POOL another place to fetch the
# source package from (a mirror), MV_TSAN_QT_JOBS the Qt build's jobs (4),
# MV_JOBS the project build's and ctest's (3). MV_TSAN_REPORTS=1 lets each test run
# on past a report (halt_on_error=0) and prints the number of reports per test.
set -euo pipefail

src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${MV_TSAN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/mivory-tsan-qt}
qt_jobs=${MV_TSAN_QT_JOBS:-4}
jobs=${MV_JOBS:-3}

# The one source this script builds: the installed Qt's Debian source package.
# The downloads are pinned by hash; anything else is refused and deleted.
deb_version=6.4.2+dfsg-10
pool=${MV_TSAN_POOL:-http://deb.debian.org/debian/pool/main/q/qt6-base}
orig=qt6-base_6.4.2+dfsg.orig.tar.xz
orig_sha256=4f14b89a9463a540fd84a6718b8519a2297119b454ef547721015a9e9019ae9e
orig_size=45943692
debian=qt6-base_6.4.2+dfsg-10.debian.tar.xz
debian_sha256=d1a2621b1acb1606db7274ccdb96654564cea04af836c5b86da94e150714d16c
debian_size=179044

# The threaded tests: the ones that run our code on worker threads.
tests='^(publish_test_(sitebuild|htmthreads|htmout|epub)|tree_test_tr(frame|server)|image_test_engine|imageapp_test_|imageedit_test_|core_test_(zsvr|dbjournal))'

qt_only=0
ctest_args=()
while (($#)); do
    case $1 in
    --qt-only) qt_only=1 ;;
    --)
        shift
        ctest_args=("$@")
        break
        ;;
    *)
        echo "tsan.sh: unknown argument: $1" >&2
        exit 2
        ;;
    esac
    shift
done

die() {
    echo "tsan.sh: $*" >&2
    exit 1
}

# fetch NAME SHA256 SIZE: download into the cache once; refuse a file whose hash
# is not the pinned one.
fetch() {
    local name=$1 sha=$2 size=$3 file=$cache/dl/$1
    mkdir -p "$cache/dl"
    if [[ -f $file ]] && echo "$sha  $file" | sha256sum --check --status; then
        return
    fi
    echo "tsan.sh: downloading $name ($size bytes)" >&2
    curl -fL --retry 3 -o "$file.part" "$pool/$name"
    if ! echo "$sha  $file.part" | sha256sum --check --status; then
        rm -f "$file.part" "$file"
        die "$name does not have the SHA-256 $sha: refused"
    fi
    mv "$file.part" "$file"
}

fetch "$orig" "$orig_sha256" "$orig_size"
fetch "$debian" "$debian_sha256" "$debian_size"
MIVORY_TSAN_DEPS=1 bash "$src/scripts/install-deps.sh" >&2

# The Qt Core of the installed Qt; the instrumented one must be its twin.
installed=$(dpkg-query -W -f='${Version}' libqt6core6 2>/dev/null || true)
[[ $installed == "$deb_version" ]] ||
    die "the installed libqt6core6 is '$installed', this script builds $deb_version"

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
qtinc=/usr/include/$multiarch/qt6/QtCore
lib=$cache/lib

build_qt_core() {
    local work=$cache/work
    rm -rf "$work"
    mkdir -p "$work"
    echo "tsan.sh: unpacking and patching Qt's source in $work" >&2
    tar -C "$work" -xf "$cache/dl/$orig"
    local qt=$work/qtbase-everywhere-src-6.4.2
    tar -C "$qt" -xf "$cache/dl/$debian"
    local p
    while read -r p _; do
        [[ -z $p || $p == \#* ]] && continue
        patch -d "$qt" -p1 --quiet --forward <"$qt/debian/patches/$p"
    done <"$qt/debian/patches/series"

    # The options of debian/rules that decide Core's ABI and its paths: the install
    # folders (Core keeps them to find plugins and translations) and Core's
    # features. Qt's -sanitize thread adds the sanitizer to every target.
    echo "tsan.sh: configuring Qt Core with -fsanitize=thread" >&2
    cmake -S "$qt" -B "$work/build" -G Ninja --log-level=WARNING \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
        -DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER= \
        -DCMAKE_CXX_FLAGS=-fno-omit-frame-pointer -DCMAKE_C_FLAGS=-fno-omit-frame-pointer \
        -DFEATURE_sanitize_thread=ON \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
        -DCMAKE_LIBRARY_PATH="$multiarch" \
        -DCMAKE_INSTALL_PREFIX=/usr \
        -DINSTALL_BINDIR=lib/qt6/bin \
        -DINSTALL_LIBDIR="lib/$multiarch" \
        -DINSTALL_LIBEXECDIR=lib/qt6/libexec \
        -DINSTALL_ARCHDATADIR="lib/$multiarch/qt6" \
        -DINSTALL_EXAMPLESDIR="lib/$multiarch/qt6/examples" \
        -DINSTALL_DATADIR=share/qt6 \
        -DINSTALL_HOSTDATADIR="lib/$multiarch/qt6" \
        -DINSTALL_DOCDIR=share/qt6/doc \
        -DINSTALL_SYSCONFDIR=/etc/xdg \
        -DINSTALL_INCLUDEDIR="include/$multiarch/qt6" \
        -DINSTALL_PLUGINDIR="lib/$multiarch/qt6/plugins" \
        -DINSTALL_TRANSLATIONDIR=share/qt6/translations \
        -DINSTALL_MKSPECSDIR="lib/$multiarch/qt6/mkspecs" \
        -DINSTALL_PUBLICBINDIR=bin \
        -DFEATURE_mimetype_database=OFF \
        -DFEATURE_doubleconversion=ON \
        -DFEATURE_glib=ON \
        -DFEATURE_icu=ON \
        -DFEATURE_pcre2=ON \
        -DFEATURE_system_pcre2=ON \
        -DFEATURE_zlib=ON \
        -DFEATURE_sql_sqlite=ON \
        -DFEATURE_system_sqlite=ON \
        -DFEATURE_system_jpeg=ON \
        -DFEATURE_system_png=ON \
        -DFEATURE_system_libb2=ON \
        -DFEATURE_rpath=OFF \
        -DFEATURE_relocatable=OFF

    # Refuse a Core whose features differ from the installed one's: Qt's other
    # modules were built against those headers.
    local h theirs ours
    for h in qconfig.h qtcore-config.h qtcore-config_p.h; do
        theirs=$(find "$qtinc" -name "$h" -print -quit)
        ours=$(find "$work/build/src" -name "$h" -print -quit)
        [[ -n $theirs ]] || continue
        diff -u "$theirs" "$ours" >&2 ||
            die "the instrumented Qt Core's $h differs from the installed one"
    done

    echo "tsan.sh: building Qt Core (-j$qt_jobs)" >&2
    cmake --build "$work/build" --target Core -j "$qt_jobs"
    mkdir -p "$lib.new"
    cp -a "$work/build/lib/$multiarch/libQt6Core.so.6"* "$lib.new/"
    rm -rf "$lib" && mv "$lib.new" "$lib"
    echo "$deb_version" >"$lib/version"
    # The rest of Qt's build folder is several gigabytes and not needed again.
    rm -rf "$work"
}

if [[ ! -f $lib/version || $(<"$lib/version") != "$deb_version" ]]; then
    build_qt_core
fi
((qt_only)) && exit 0

cd "$src"
cmake --preset tsan >/dev/null
cmake --build build-tsan -j "$jobs"

# Our Core goes in front of the distribution's for the tests and the programs
# they start; check that the loader takes it.
export LD_LIBRARY_PATH=$lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
probe=$(find build-tsan -type f -name core_test_zsvr -perm -u+x -print -quit)
[[ -n $probe ]] || die "build-tsan has no core_test_zsvr"
[[ $(ldd "$probe") == *"libQt6Core.so.6 => $lib/"* ]] ||
    die "$probe does not load $lib/libQt6Core.so.6"

if [[ ${MV_TSAN_REPORTS:-0} == 1 ]]; then
    logs=$(mktemp -d "${TMPDIR:-/tmp}/tsan-reports.XXXXXX")
    export MV_TSAN_OPTIONS="halt_on_error=0:log_exe_name=1:log_path=$logs/tsan"
fi
status=0
QT_QPA_PLATFORM=offscreen scripts/with-display.sh \
    ctest --preset tsan -j "$jobs" -R "$tests" "${ctest_args[@]}" || status=$?
if [[ -n ${logs:-} ]]; then
    echo "ThreadSanitizer reports per program:"
    for f in "$logs"/tsan.*; do
        [[ -e $f ]] || continue
        n=$(grep -c '^WARNING: ThreadSanitizer' "$f" || true)
        name=${f#"$logs"/tsan.}
        echo "${name%.*} $n"
    done | awk '{ n[$1] += $2 } END { for (p in n) print n[p], p }' | sort -k2
    echo "(logs in $logs)"
fi
exit "$status"
