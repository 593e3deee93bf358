#!/usr/bin/env bash
# Drives the unpacked client ROOT/usr/bin/hetong on the X display it is given
# (unpacked.sh runs it under xvfb-run) as a user would, with the keyboard:
# the first start on the fresh folders under HOME, login as admin, a new
# contract typed into the contract editor and saved, the contract list
# exported to a workbook, the help opened with F1, the client closed from
# its menu. Then checks what that left: the settings file and the database
# under the XDG folders, readable by their owner only, the contract's row,
# the workbook, and the files handed to the desktop (a stand-in xdg-open
# notes them). On a failure a picture of the screen goes into OUT.
set -uo pipefail
root=${1:?usage: desktop.sh ROOT HOME OUT}
home=${2:?usage: desktop.sh ROOT HOME OUT}
out=${3:?usage: desktop.sh ROOT HOME OUT}
wait_seconds=30

failed=0
screenshot() {
    local picture
    picture="$out/$1.png"
    import -window root "$picture" 2>/dev/null && echo "screen saved: $picture"
}
fail() {
    echo "FAIL: $*"
    [ $failed -eq 1 ] || screenshot failure
    failed=1
}
# The end of the run: the client and the window manager go, the result stays.
client=""
wm=""
finish() {
    [ -n "$client" ] && kill "$client" 2>/dev/null
    [ -n "$wm" ] && kill "$wm" 2>/dev/null
    wait 2>/dev/null
    exit $failed
}
trap finish EXIT

# Waits up to wait_seconds for COMMAND to succeed, trying again every 0.2 s.
wait_until() {
    local deadline=$((SECONDS + wait_seconds))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}
# The visible window titled exactly TITLE, waited for; its id is printed.
window() {
    timeout "$wait_seconds" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
active_is_not() { [ "$(xdotool getactivewindow 2>/dev/null)" != "$1" ]; }
# Presses KEY COUNT times, as a person does (one at a time).
press() {
    local key=$1 count=${2:-1}
    for ((i = 0; i < count; ++i)); do
        xdotool key "$key"
        sleep 0.05
    done
}
type_text() { xdotool type --delay 15 "$1"; }
# Chinese is pasted, as no input method runs here.
paste_text() {
    printf '%s' "$1" | xclip -selection clipboard 2>/dev/null
    xdotool key ctrl+v
}
# Stops the run with the step that could not be done.
step_failed() {
    fail "$*"
    exit 1
}

rm -rf "$out"
mkdir -p "$out" "$home/bin"
mkdir -m 0700 "$home/run"
# The desktop's handler for documents: notes the files it was given.
opened=$home/opened.log
cat >"$home/bin/xdg-open" <<EOF
#!/usr/bin/python3
import sys, urllib.parse
with open('$opened', 'a', encoding='utf-8') as log:
    for url in sys.argv[1:]:
        log.write(urllib.parse.unquote(url.removeprefix('file://')) + '\\n')
EOF
chmod +x "$home/bin/xdg-open"

openbox >"$home/openbox.log" 2>&1 &
wm=$!
wait_until xprop -root _NET_SUPPORTING_WM_CHECK || step_failed "openbox did not start"

env -i PATH="$home/bin:/usr/bin:/bin" DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" \
    HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=xcb LANG=C.UTF-8 TZ=Asia/Shanghai \
    "$root/usr/bin/hetong" >"$home/client.out" 2>"$home/client.err" &
client=$!

# Login. The code field has the focus; Enter moves on to the password and
# there logs in.
login=$(window 用户登录)
[ -n "$login" ] || step_failed "no login window"
wait_until active_is "$login" || step_failed "the login window did not get the focus"
# The window puts the focus into the code field again half a second after
# it is made.
sleep 0.6
type_text admin
press Return
type_text 123456
press Return
wait_until active_is_not "$login" || step_failed "the login window stayed"
main=$(window 合同管理系统)
[ -n "$main" ] || step_failed "no main window after the login"
wait_until active_is "$main" || step_failed "the main window did not get the focus"

# 合同管理 → 合同管理 (the entry after 工作台) opens the contract list, the
# focus in its first condition. Eight Tabs lead to "新增": the conditions
# with the date fields' ">>>" and "查询" come first.
press alt
press Right
press Down 2
press Return
sleep 1
press Tab 8
press Return
editor=$(window 编辑合同)
[ -n "$editor" ] || step_failed "新增 did not open the contract editor"
wait_until active_is "$editor" || step_failed "the contract editor did not get the focus"

# The editor starts in 卖方; three Tabs lead to 买方, eight more to the
# first goods line (its ">>>" shows with the focus in the name).
seller="Hetong Test Seller"
buyer="杭州测试贸易有限公司"
type_text "$seller"
press Tab 3
paste_text "$buyer"
press Tab 8
type_text Widget
press Tab 2
type_text M8
press Tab
type_text pc
press Tab
type_text 2
press Tab
type_text 15.5
# Back from 单价 to 卖方 (fifteen fields and buttons), then past the last
# buttons to "保存": nineteen Shift+Tabs.
press shift+Tab 19
press Return
# "新增成功！" over the editor, the contract in the database.
db=$home/data/hetong/hetong.db
contracts() { sqlite3 "file:$db?mode=ro" "select count(*) from h_htb" 2>/dev/null; }
one_contract() { [ "$(contracts)" = 1 ]; }
wait_until active_is_not "$editor" || step_failed "保存 showed nothing"
wait_until one_contract || step_failed "保存 stored no contract (the table holds '$(contracts)')"
[ "$(xdotool getactivewindow getwindowname 2>/dev/null)" = 合同管理系统 ] ||
    step_failed "保存 showed '$(xdotool getactivewindow getwindowname)', not its message"
press Return
wait_until active_is "$editor" || step_failed "the message did not go"
# Escape leaves the editor, which holds a fresh blank contract.
press Escape
wait_until active_is "$main" || step_failed "the contract editor did not close"

# The list shows the new contract; "导出Excel" is three Tabs after "新增".
press Tab 3
press Return
dialog=$(window 导出到Excel)
[ -n "$dialog" ] || step_failed "导出Excel did not show its file dialog"
wait_until active_is "$dialog" || step_failed "the file dialog did not get the focus"
book=$home/合同.xls
xdotool key ctrl+a
paste_text "$book"
press Return
wait_until active_is "$main" || step_failed "the file dialog did not close"
wait_until grep -qxF "$book" "$opened" || step_failed "the workbook was not handed to the desktop"

# F1: the help document.
press F1
help=$root/usr/share/hetong/help.html
wait_until grep -qxF "$help" "$opened" || step_failed "F1 did not open $help"

# 帮助 → 退出 ends the client: its last menu, its last entry.
press alt
press Left
press Down
press Up
press Return
wait_until bash -c "! kill -0 $client" || step_failed "帮助 → 退出 did not end the client"
wait "$client"
status=$?
client=""
[ $status -eq 0 ] || fail "the client ended with status $status: $(cat "$home/client.err")"

# What the run left.
mode() { stat -c %a "$1" 2>/dev/null; }
settings=$home/config/hetong/hetong.ini
for f in "$settings" "$db"; do
    [ "$(mode "$f")" = 600 ] || fail "$f has mode '$(mode "$f")', not 600"
done
for d in "$home/config/hetong" "$home/data/hetong"; do
    [ "$(mode "$d")" = 700 ] || fail "$d has mode '$(mode "$d")', not 700"
done
row=$(sqlite3 -separator '|' "file:$db?mode=ro" \
    "select cjmc, khmc, bdmc1, gg1, dw1, sl1, dj1, je1, zje from h_htb" 2>&1)
expected="$seller|$buyer|Widget|M8|pc|2.0|15.5|31.0|31.0"
[ "$row" = "$expected" ] || fail "the contract table holds '$row', not '$expected'"
magic=$(od -An -tx1 -N8 "$book" 2>/dev/null | tr -d ' \n')
[ "$magic" = d0cf11e0a1b11ae1 ] || fail "$book is no workbook: $(file "$book" 2>&1)"
# The sheet's texts are UTF-16 in the file: the buyer is among them.
python3 -c 'import sys; sys.exit(sys.argv[2].encode("utf-16-le") not in open(sys.argv[1], "rb").read())' \
    "$book" "$buyer" || fail "the workbook does not name $buyer"
[ $failed -eq 0 ] && echo "the unpacked client worked as a user works it"
