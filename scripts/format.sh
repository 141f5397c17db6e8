#!/bin/sh
# Formats the tree's C++ with its .clang-format, or with --check lists the
# files whose format differs and fails. Hand-aligned tables are fenced with
# "clang-format off/on" where they are.
#   scripts/format.sh [--check]
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
clang_format=${CLANG_FORMAT:-clang-format}
files=$(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
    bad=""
    for f in $files; do
        "$clang_format" --dry-run -Werror "$f" 2>/dev/null || bad="$bad $f"
    done
    if [ -n "$bad" ]; then
        echo "not formatted (scripts/format.sh formats them):"
        for f in $bad; do echo "  $f"; done
        exit 1
    fi
    echo "format: $(echo "$files" | wc -l) files as .clang-format has them"
else
    # shellcheck disable=SC2086  # a list of tracked names without blanks
    "$clang_format" -i $files
fi
