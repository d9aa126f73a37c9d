#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what the project's .clang-format makes of it, naming the files.
set -u
top=$1
cd "$top" || exit 2
command -v clang-format >/dev/null || { echo "clang-format is missing (scripts/setup installs it)"; exit 2; }
if git rev-parse --git-dir >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
else
    mapfile -t files < <(find src platform tests bench tools -name '*.cpp' -o -name '*.h')
fi
# clang-format names each file it would change in its warnings; many files per process, several processes at once.
bad=$(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 clang-format --dry-run --Werror 2>&1 |
      grep -o '^[^:]*:[0-9]*:[0-9]*: error' | cut -d: -f1 | sort -u)
if [ -n "$bad" ]; then
    echo "not formatted (run clang-format -i on them):"
    printf '  %s\n' $bad
    exit 1
fi
echo "${#files[@]} files formatted"
