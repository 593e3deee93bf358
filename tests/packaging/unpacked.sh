#!/usr/bin/env bash
# Makes the Debian package of the build tree BUILD (cpack), unpacks it into a
# temporary root and checks it: what it holds and declares, lintian, the menu
# entry and the AppStream file, and the unpacked programs run with HOME and
# the XDG folders pointing at fresh temporary folders. Without the tools it
# is skipped (77), but fails under CI=true.
set -uo pipefail
build=$(realpath "${1:?usage: unpacked.sh BUILD}")

failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}

missing=()
for tool in cpack dpkg-deb dpkg-shlibdeps fakeroot lintian desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "missing tools: ${missing[*]} (./dev test installs them)"
    [ "${CI:-}" = true ] && exit 1
    exit 77
fi

work=$(mktemp -d /tmp/hetong-package.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The package, made outside the build tree.
if ! (cd "$build" && fakeroot cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1); then
    cat "$work/cpack.log"
    echo "FAIL: cpack could not make the package"
    exit 1
fi
debs=("$work"/out/hetong_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || {
    echo "FAIL: no hetong_*.deb in $work/out"
    exit 1
}
echo "package: ${deb##*/}"

# What it declares.
control=$(dpkg-deb -f "$deb")
field() { sed -n "s/^$1: //p" <<<"$control"; }
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
    fail "Architecture is '$(field Architecture)', not $(dpkg --print-architecture)"
for dep in libqt6sql6-sqlite libqt6sql6-psql libqt6sql6-odbc fonts-wqy-microhei qt6-translations-l10n libqt6widgets6; do
    grep -qE "(^|, )$dep( |,|$)" <<<"$(field Depends)" || fail "Depends lacks $dep: $(field Depends)"
done
grep -qw tdsodbc <<<"$(field Recommends)" || fail "Recommends lacks tdsodbc"
for f in Section Priority Maintainer Description; do
    [ -n "$(field "$f")" ] || fail "no $f in the control file"
done

# What it holds.
root=$work/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
share=$root/usr/share
for f in usr/bin/hetong usr/bin/hetong-admin \
    usr/share/hetong/help.html usr/share/hetong/产品信息.xls \
    usr/share/hetong/report/sttz.hrt usr/share/hetong/report/sttzr.hrt usr/share/hetong/report/sttzr-form.png \
    usr/share/hetong/schema/sqlite.sql usr/share/hetong/schema/postgres.sql usr/share/hetong/schema/sqlserver.sql \
    usr/share/applications/cn.hetong.client.desktop usr/share/metainfo/cn.hetong.client.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/hetong.svg \
    usr/share/man/man1/hetong.1.gz usr/share/man/man1/hetong-admin.1.gz \
    usr/share/doc/hetong/copyright usr/share/doc/hetong/changelog.Debian.gz; do
    [ -f "$root/$f" ] || fail "the package lacks /$f"
done
for size in 16 32 48 64 128 256; do
    png=$share/icons/hicolor/${size}x$size/apps/hetong.png
    file "$png" 2>/dev/null | grep -q "PNG image data, $size x $size" || fail "no $size-pixel icon: $(file "$png")"
done
for program in hetong hetong-admin; do
    [ -x "$root/usr/bin/$program" ] || fail "/usr/bin/$program is not executable"
done

desktop-file-validate "$share/applications/cn.hetong.client.desktop" || fail "desktop-file-validate"
desktop=$(cat "$share/applications/cn.hetong.client.desktop")
for line in "Name=合同管理系统" "Exec=hetong" "Icon=hetong" "Categories=Office;Finance;"; do
    grep -qxF "$line" <<<"$desktop" || fail "the menu entry lacks $line"
done
appstreamcli validate --no-net "$share/metainfo/cn.hetong.client.metainfo.xml" >"$work/appstream.log" 2>&1 || {
    cat "$work/appstream.log"
    fail "appstreamcli validate"
}
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || {
    cat "$work/lintian.log"
    fail "lintian reports errors"
}
grep -q '^W:' "$work/lintian.log" && { echo "lintian warnings:"; grep '^W:' "$work/lintian.log"; }

# The unpacked programs, as a user who never ran them: nothing beside them
# makes them portable, so settings and data go to the XDG folders.
home=$work/home
mkdir -p "$home"
run() {
    env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
        XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 TZ=Asia/Shanghai "$@"
}
mkdir -m 0700 "$home/run"
settings=$home/config/hetong/hetong.ini
data=$home/data/hetong
mode() { stat -c %a "$1" 2>/dev/null; }

# The client up to its login window: it writes its settings file at the end.
out=$(run HETONG_EXIT_WHEN_SHOWN=1 timeout 120 "$root/usr/bin/hetong" 2>"$work/client.err")
[ "$out" = "login shown" ] || {
    cat "$work/client.err"
    fail "the unpacked client did not show its login window (said '$out')"
}
[ -f "$settings" ] || fail "the client made no settings file $settings"
[ "$(mode "$settings")" = 600 ] || fail "the settings file has mode $(mode "$settings"), not 600"
[ "$(mode "$home/config/hetong")" = 700 ] || fail "the settings folder has mode $(mode "$home/config/hetong"), not 700"

# The admin tool finds the same settings file and makes the database in the
# data folder.
run "$root/usr/bin/hetong-admin" init-db >"$work/admin.out" 2>"$work/admin.err" || {
    cat "$work/admin.err"
    fail "hetong-admin init-db"
}
head -n 1 "$work/admin.err" | grep -qF "设置文件：$settings" ||
    fail "hetong-admin names $(head -n 1 "$work/admin.err"), not $settings"
[ -f "$data/hetong.db" ] || fail "no database $data/hetong.db"
[ "$(mode "$data/hetong.db")" = 600 ] || fail "the database has mode $(mode "$data/hetong.db"), not 600"
[ "$(mode "$data")" = 700 ] || fail "the data folder has mode $(mode "$data"), not 700"
run "$root/usr/bin/hetong-admin" demo 3 >"$work/demo.out" 2>&1 || {
    cat "$work/demo.out"
    fail "hetong-admin demo 3"
}
grep -q "合同 3 份" "$work/demo.out" || fail "demo did not report three contracts: $(cat "$work/demo.out")"
run "$root/usr/bin/hetong-admin" check >"$work/check.out" 2>&1 || {
    cat "$work/check.out"
    fail "hetong-admin check"
}
grep -q "数据库完整" "$work/check.out" || fail "check: $(cat "$work/check.out")"
# The programs have nothing beside them: no settings, database or marker.
for f in "$root"/usr/bin/*; do
    case ${f##*/} in hetong | hetong-admin) ;; *) fail "a file beside the unpacked programs: $f" ;; esac
done

[ $failed -eq 0 ] && echo "the unpacked package works"
exit $failed
