#!/usr/bin/env bash
# Every row of the command table names, in the comment beside it, its
# letter and the file that defines it: that file defines the row with that
# letter, its header beside it declares the row, and no command file
# defines a row the table leaves out.
#   command_files_test.sh <source dir>
set -u
src=$1/src
table=$src/main/command_table.cpp
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

rows=$(sed -n 's|^ *&[a-z_]*::\(k[A-Za-z]*Command\), *// \(.\)  src/\([a-z_/]*\.cpp\)$|\1 \2 \3|p' "$table")
[ -n "$rows" ] || fail "no rows found in $table"
bare=$(grep '^ *&[a-z_]*::k[A-Za-z]*Command,' "$table" | grep -v '// .  src/[a-z_/]*\.cpp$')
[ -z "$bare" ] || fail "rows without their letter and file beside them: $bare"
listed=()
while read -r name letter file; do
    [ -n "$name" ] || continue
    listed+=("$file")
    if [ ! -f "$src/$file" ]; then
        fail "$name ($letter): src/$file does not exist"
        continue
    fi
    # The row may break after its brace, as the formatter breaks a long one.
    sed -z "s/{[[:space:]]*'/{'/g" "$src/$file" | grep -qzF "$name{'$letter'," ||
        fail "$name: src/$file does not define it with the letter $letter"
    header=${file%.cpp}.h
    grep -qF "extern const interp::CommandDescriptor $name;" "$src/$header" 2>/dev/null ||
        fail "$name: src/$header does not declare it"
done <<<"$rows"
# A command file whose row the table lacks is a command that cannot be run.
while read -r file; do
    file=${file#"$src"/}
    printf '%s\n' "${listed[@]}" | grep -qxF "$file" || fail "src/$file defines a command the table does not list"
done < <(grep -rlE '^(constexpr |const )?(interp::)?CommandDescriptor k[A-Za-z]*Command\{' "$src" --include='*.cpp')

[ "$failures" -eq 0 ] && echo "every row names its letter and its file"
[ "$failures" -eq 0 ]
