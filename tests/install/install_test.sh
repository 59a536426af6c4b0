#!/usr/bin/env bash
# The installed program, as a user gets it: installed into a prefix of its
# own (tree) or packed into a Debian package (deb), run from elsewhere, must
# find its help file and bring its manual page and its licence.
#   install_test.sh tree <cmake> <build dir> <source dir>
#   install_test.sh deb <cpack> <build dir> <source dir>
set -u
mode=$1 tool=$2 build=$3 source=$4

fail() {
    echo "FAILED: $1" >&2
    exit 1
}

if [ "$mode" = deb ] && ! command -v dpkg-deb >/dev/null 2>&1; then
    echo "SKIPPED: dpkg-deb is not installed (apt-get install dpkg), so no Debian package can be checked"
    exit 77
fi

work=$(mktemp -d /tmp/zv-install-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/elsewhere"

# Runs the program in scripted mode in a directory without a help file and
# with a PATH that leads nowhere near the build; $1 is how it is started, $2
# the PATH. The first help page must appear, not the open failure.
check_help() {
    local program=$1 path=$2 out
    out=$(cd "$work/elsewhere" && printf 'H\nQN\n' |
        env -i PATH="$path" ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} \
            ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} "$program" /n 2>&1)
    [ $? -eq 0 ] || fail "$program did not end with status 0:
$out"
    case $out in
        *"CANNOT OPEN HELP FILE"*) fail "$program did not find its help file:
$out" ;;
    esac
    case $out in
        *"zv controls EPROM emulator units"*) ;;
        *) fail "$program showed no help text:
$out" ;;
    esac
}

# check_help for a link in a bin directory of its own ($work/home/bin, as
# ~/bin) to the installed program $1.
check_linked() {
    mkdir -p "$work/home/bin"
    ln -sf "$1" "$work/home/bin/zv"
    check_help "$work/home/bin/zv" /usr/bin:/bin
    check_help zv "$work/home/bin:/usr/bin:/bin"
}

# The copyright file in Debian's machine-readable form: the header
# paragraph, then one paragraph for all files under the licence of LICENSE,
# its text word for word; a line is a field, a continuation (" ." for an
# empty one) or the blank line between paragraphs.
check_copyright() {
    local file=$1 bad paragraphs text
    [ "$(head -n 1 "$file")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
        fail "the copyright file does not start with its Format field:
$(cat "$file")"
    bad=$(grep -vnE '^([A-Za-z][A-Za-z0-9-]*: ?.*| .*[^ ].*|)$' "$file")
    [ -z "$bad" ] || fail "the copyright file has lines of no field:
$bad"
    paragraphs=$(awk 'BEGIN { RS = "" } { n++ } END { print n }' "$file")
    [ "$paragraphs" = 2 ] || fail "the copyright file has $paragraphs paragraphs, not 2"
    for field in "Upstream-Name: zv" "Files: *" \
        "Copyright: $(sed -n 's/^Copyright (c) //p' "$source/LICENSE")" "License: Expat"; do
        grep -qxF "$field" "$file" || fail "the copyright file lacks \"$field\":
$(cat "$file")"
    done
    text=$(sed -n '/^License: Expat$/,/^[^ ]/{/^ /{s/^ //;s/^\.$//;p}}' "$file")
    [ "$text" = "$(sed -n '/^Permission is hereby granted/,$p' "$source/LICENSE")" ] ||
        fail "the licence text of the copyright file is not that of LICENSE:
$text"
}

# Only these files, with the help file and manual page as in the source.
check_tree() {
    local root=$1 files expected
    files=$(cd "$root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
    expected=$(printf '%s\n' "bin/zv" "share/doc/zv/changelog.gz" "share/doc/zv/copyright" "share/man/man1/zv.1.gz" \
        "share/zv/ZARVO.HLP")
    if [ "$files" != "$expected" ]; then
        # Without gzip the page is installed as it is.
        expected=$(printf '%s\n' "bin/zv" "share/doc/zv/changelog" "share/doc/zv/copyright" "share/man/man1/zv.1" \
            "share/zv/ZARVO.HLP")
        [ "$files" = "$expected" ] || fail "installed files:
$files"
    fi
    check_copyright "$root/share/doc/zv/copyright"
    [ -x "$root/bin/zv" ] || fail "bin/zv is not executable"
    # Both strip the program (cmake --install --strip, and the package).
    if command -v readelf >/dev/null 2>&1; then
        ! readelf -S "$root/bin/zv" | grep -q '\.debug_' || fail "bin/zv keeps its debugging information"
    fi
    cmp -s "$root/share/zv/ZARVO.HLP" "$source/data/ZARVO.HLP" || fail "the installed help file differs"
    if [ -f "$root/share/doc/zv/changelog.gz" ]; then
        gzip -dc "$root/share/doc/zv/changelog.gz" | cmp -s - "$source/data/changelog" ||
            fail "the installed changelog differs"
    else
        cmp -s "$root/share/doc/zv/changelog" "$source/data/changelog" || fail "the installed changelog differs"
    fi
    if [ -f "$root/share/man/man1/zv.1.gz" ]; then
        gzip -dc "$root/share/man/man1/zv.1.gz" | cmp -s - "$source/data/zv.1" ||
            fail "the installed manual page differs"
    else
        cmp -s "$root/share/man/man1/zv.1" "$source/data/zv.1" || fail "the installed manual page differs"
    fi
}

case $mode in
tree)
    prefix="$work/prefix"
    "$tool" --install "$build" --strip --prefix "$prefix" >"$work/install.log" 2>&1 ||
        fail "cmake --install failed: $(cat "$work/install.log")"
    check_tree "$prefix"
    # By its path, and by a bare name found along PATH, as a shell starts it.
    check_help "$prefix/bin/zv" /usr/bin:/bin
    check_help zv "$prefix/bin:/usr/bin:/bin"
    # Through a link in a bin directory of the user's to the installed
    # program, by the link's path and by a bare name.
    check_linked "$prefix/bin/zv"
    ;;
deb)
    "$tool" --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1 ||
        fail "cpack failed: $(cat "$work/cpack.log")"
    deb=$(ls "$work"/package/zv_*.deb 2>/dev/null | head -n 1)
    [ -n "$deb" ] || fail "no zv_*.deb made: $(cat "$work/cpack.log")"
    listing=$(dpkg-deb -c "$deb") || fail "dpkg-deb -c failed"
    for f in ./usr/bin/zv ./usr/share/zv/ZARVO.HLP ./usr/share/man/man1/zv.1.gz ./usr/share/doc/zv/copyright \
        ./usr/share/doc/zv/changelog.gz; do
        printf '%s\n' "$listing" | grep -q " $f\$" || fail "the package lacks $f:
$listing"
    done
    printf '%s\n' "$listing" | grep ' \./usr/bin/zv$' | grep -q '^-rwxr-xr-x root/root ' ||
        fail "usr/bin/zv is not root's and executable: $listing"
    printf '%s\n' "$listing" | grep ' \./usr/share/doc/zv/copyright$' | grep -q '^-rw-r--r-- root/root ' ||
        fail "usr/share/doc/zv/copyright is not root's and readable by all: $listing"
    depends=$(dpkg-deb -f "$deb" Depends)
    case $depends in
        libc6*|*", libc6"*) ;;
        *) fail "Depends does not name libc6: $depends" ;;
    esac
    [ "$(dpkg-deb -f "$deb" Package)" = zv ] || fail "the package is not called zv"
    [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "the package has no maintainer"
    # The changelog's latest entry is of the version packed, by the same
    # maintainer.
    version=$(dpkg-deb -f "$deb" Version)
    [ "$(head -n 1 "$source/data/changelog")" = "zv ($version) unstable; urgency=medium" ] ||
        fail "the changelog's first entry is not of version $version: $(head -n 1 "$source/data/changelog")"
    signature=$(grep -m 1 '^ -- ' "$source/data/changelog")
    case $signature in
        " -- $(dpkg-deb -f "$deb" Maintainer)  "*) ;;
        *) fail "the changelog's latest entry is not signed by the package's maintainer: $signature" ;;
    esac
    # lintian, where it is installed, finds no fault worth an error or a
    # warning in the package.
    if command -v lintian >/dev/null 2>&1; then
        lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
        ! grep -E '^[EW]: ' "$work/lintian.log" || fail "lintian: $(cat "$work/lintian.log")"
    fi
    dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x failed"
    check_tree "$work/root/usr"
    check_help "$work/root/usr/bin/zv" /usr/bin:/bin
    check_linked "$work/root/usr/bin/zv"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
echo "ok"
