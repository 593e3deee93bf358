#!/usr/bin/env bash
# Lists every C++ file of the repository that differs from .clang-format and
# fails when there is one. ./dev format rewrites them.
set -uo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is not installed"; exit 1; }
bad=0
while IFS= read -r -d '' f; do
    if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
        echo "not formatted: $f"
        bad=1
    fi
done < <(git ls-files -z '*.cpp' '*.h' 2>/dev/null || find src tests bench fuzz -name '*.cpp' -print0 -o -name '*.h' -print0)
[ $bad -eq 0 ] && echo "all files follow .clang-format ($(clang-format --version))"
exit $bad
