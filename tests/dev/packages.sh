#!/usr/bin/env bash
# shellcheck disable=SC2317 # the stand-ins in installed_by are called by dev's main
# Checks the package lists of ./dev: `./dev run` installs only what building
# and running the client needs, `./dev package` that and the packaging tools,
# every other command all of those and the test tools as well. Each command is run up to its ensure_packages call, which here
# only prints the packages it was given; nothing is installed or built.
set -uo pipefail
dev=${1:-$(dirname "$0")/../../dev}

# The packages COMMAND would install, one a line.
installed_by() {
    (
        # shellcheck source=/dev/null
        source "$dev" || exit 3
        ensure_packages() {
            printf '%s\n' "$@" >&3
            exit 0
        }
        # A command that reaches these before ensure_packages stops here.
        build() { exit 4; }
        run_fuzz() { exit 4; }
        start_postgres() { exit 4; }
        main "$1" 3>&1 >/dev/null 2>&1
    )
}

# Tools only the tests, fuzzing, screenshots and figures use.
test_only=(postgresql sqlite3 clang libclang-rt-dev clang-format nodejs npm ccache poppler-utils
    python3 python3-xlrd python3-openpyxl python3-xlwt)

failed=0
fail() {
    echo "FAIL: $*"
    failed=1
}
contains() { grep -qxF -- "$2" <<<"$1"; }

# shellcheck disable=SC2154 # both lists come from dev
lists=$(
    # shellcheck source=/dev/null
    source "$dev" || exit 3
    printf '%s\n' "${run_packages[@]}"
    echo --
    printf '%s\n' "${test_packages[@]}"
    echo --
    printf '%s\n' "${package_packages[@]}"
) || {
    echo "FAIL: cannot read run_packages, test_packages and package_packages from $dev"
    exit 1
}
run_list=$(sed '/^--$/,$d' <<<"$lists")
test_list=$(sed '1,/^--$/d' <<<"$lists" | sed '/^--$/,$d')
package_list=$(sed '1,/^--$/d' <<<"$lists" | sed '1,/^--$/d')
[ -n "$run_list" ] || fail "run_packages is empty"
[ -n "$test_list" ] || fail "test_packages is empty"
[ -n "$package_list" ] || fail "package_packages is empty"

for p in $run_list; do
    contains "$test_list" "$p" && fail "$p is in both run_packages and test_packages"
done
for p in "${test_only[@]}"; do
    contains "$run_list" "$p" && fail "the test tool $p is in run_packages"
done

got=$(installed_by run)
status=$?
[ $status -eq 0 ] || fail "./dev run did not reach ensure_packages (status $status)"
[ "$(sort <<<"$got")" = "$(sort <<<"$run_list")" ] ||
    fail "./dev run installs [$(tr '\n' ' ' <<<"$got")], not run_packages [$(tr '\n' ' ' <<<"$run_list")]"

# The tests make the package too.
for p in $package_list; do
    contains "$run_list" "$p" && fail "the packaging tool $p is in run_packages"
    contains "$test_list" "$p" || fail "the packaging tool $p is not in test_packages"
done
got=$(installed_by package)
status=$?
[ $status -eq 0 ] || fail "./dev package did not reach ensure_packages (status $status)"
[ "$(sort -u <<<"$got")" = "$(sort -u <<<"$run_list"$'\n'"$package_list")" ] ||
    fail "./dev package installs [$(tr '\n' ' ' <<<"$got")], not run_packages and package_packages"

for cmd in test soak fuzz shots bench; do
    got=$(installed_by "$cmd")
    status=$?
    [ $status -eq 0 ] || {
        fail "./dev $cmd did not reach ensure_packages (status $status)"
        continue
    }
    missing=()
    for p in $run_list $test_list; do
        contains "$got" "$p" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] || fail "./dev $cmd does not install ${missing[*]}"
done

[ $failed -eq 0 ] && echo "run_packages: $(wc -w <<<"$run_list"), test_packages: $(wc -w <<<"$test_list"), package_packages: $(wc -w <<<"$package_list")"
exit $failed
