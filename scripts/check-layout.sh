#!/usr/bin/env bash
# Checks the claims of HACKING.md that a script can check: each folder is one library, the
# libraries leave every system call and every thread to platform/, no function runs over 80
# lines, a file's own helpers are camelCase and a library's functions PascalCase, no library
# or test suite links a room it does not use, and no thread waits on another but through
# platform/Workers.
# Prints what breaks a claim; exit status 1 then.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

failures=0
fail() {
    echo "layout: $*" >&2
    failures=$((failures + 1))
}

# The folders of the product's libraries: those whose CMakeLists.txt makes one.
mapfile -t libraries < <(grep -l 'zelm_add_library' --include=CMakeLists.txt -r . |
    grep -v '^\./build' | xargs -n1 dirname | sed 's|^\./||' | sort)
for folder in "${libraries[@]}"; do
    count=$(grep -c '^[[:space:]]*zelm_add_library' "$folder/CMakeLists.txt")
    ((count == 1)) || fail "$folder/CMakeLists.txt makes $count libraries, not one"
done

calls='(^|[^A-Za-z0-9_])::(open|openat|close|read|write|lstat|stat|fstat|fstatat|mkdir|mkdirat'
calls+='|unlink|unlinkat|rename|renameat|renameat2|link|linkat|symlink|readlink|fsync|ftruncate'
calls+='|chmod|fchmod|access|opendir|readdir|getdents64|isatty)\('
# HACKING.md's table of links is the CMake files' own: each library's row names what its
# zelm_add_library links of the others, in any order.
for folder in "${libraries[@]}"; do
    block=$(awk '/zelm_add_library/ { on = 1 } on { print } on && /\)/ { exit }' \
        "$folder/CMakeLists.txt")
    name=$(grep -o 'NAME [a-z_]*' <<<"$block" | cut -d' ' -f2)
    built=$(grep -o 'LINKS.*' <<<"$block" | grep -o 'zelm_[a-z_]*' | sort | tr '\n' ' ')
    row=$(grep -E "^\| \`$name\` \|" HACKING.md || true)
    if [[ -z $row ]]; then
        fail "HACKING.md has no row for $name"
        continue
    fi
    told=$(cut -d'|' -f3 <<<"$row" | grep -o 'zelm_[a-z_]*' | sort | tr '\n' ' ')
    [[ $told == "$built" ]] || fail "HACKING.md says $name links [$told], its CMake file [$built]"
done

# No library links a room it does not use: some file of its own includes a header of each.
for folder in "${libraries[@]}"; do
    block=$(awk '/zelm_add_library/ { on = 1 } on { print } on && /\)/ { exit }' \
        "$folder/CMakeLists.txt")
    name=$(grep -o 'NAME [a-z_]*' <<<"$block" | cut -d' ' -f2)
    for linked in $(grep -o 'LINKS.*' <<<"$block" | grep -o 'zelm_[a-z_]*'); do
        room=${linked#zelm_}
        room=${room/platform_gui/platform\/gui}
        header="#include \"$room/[A-Za-z]+\.h\""
        grep -q -E "$header" "$folder"/*.cpp "$folder"/*.h 2>/dev/null ||
            fail "$name links $linked but includes none of its headers"
    done
done

# No test suite links a room it does not test: its source, or a test header it includes,
# includes a header of each library it links.
while IFS= read -r line; do
    name=$(grep -o 'NAME [a-z_]*' <<<"$line" | cut -d' ' -f2)
    files=("tests/$name.cpp")
    for own in $(grep -o '#include "[A-Za-z]*\.h"' "tests/$name.cpp" | grep -o '[A-Za-z]*\.h'); do
        files+=("tests/$own")
    done
    for linked in $(grep -o 'LINKS.*' <<<"$line" | grep -o 'zelm_[a-z_]*'); do
        room=${linked#zelm_}
        room=${room/platform_gui/platform\/gui}
        grep -q -E "#include \"$room/[A-Za-z]+\.h\"" "${files[@]}" 2>/dev/null ||
            fail "$name links $linked but includes none of its headers"
    done
done < <(awk '/^zelm_add_test\(/ { line = $0; while (line !~ /\)/ && (getline more) > 0) line = line " " more; print line }' tests/CMakeLists.txt)

# Outside platform/, no library includes the system's headers or calls the system itself; the
# mains of cli/ and app/ are no library.
for folder in "${libraries[@]}"; do
    [[ $folder == platform || $folder == platform/* ]] && continue
    while IFS= read -r file; do
        [[ $file == cli/zelm_*.cpp || $file == app/main.cpp ]] && continue
        while IFS= read -r hit; do
            fail "a system header outside platform/: $hit"
        done < <(grep -Hn -E '#include <(unistd|fcntl|dirent|poll|termios|sys/[a-z]+)\.h>' "$file")
        while IFS= read -r hit; do
            fail "a system call outside platform/: $hit"
        done < <(grep -Hn -E "$calls" "$file")
        while IFS= read -r hit; do
            fail "a thread started outside platform/Workers: $hit"
        done < <(grep -Hn -E 'std::(thread|jthread|async)\b|QThread|QtConcurrent' "$file")
    done < <(find "$folder" -maxdepth 1 -name '*.cpp' -o -maxdepth 1 -name '*.h')
done
# Threads wait on each other only through platform/Workers' queue and allowance: no lock,
# condition or future elsewhere in the product, platform/ included.
while IFS= read -r hit; do
    fail "a lock or wait outside platform/Workers: $hit"
done < <(grep -Hn -E 'std::(mutex|shared_mutex|recursive_mutex|condition_variable|future|promise|shared_future)\b|QMutex|QWaitCondition|QReadWriteLock|QSemaphore' \
    $(for folder in "${libraries[@]}"; do find "$folder" -maxdepth 1 \( -name '*.cpp' -o -name '*.h' \); done) \
    cli/*.cpp app/*.cpp | grep -v '^platform/Workers\.')

# No function of the product, a main included, runs over 80 lines: a body from its "{" at the
# start of a line to the "}" that ends it, as the formatter lays a function out.
while IFS= read -r hit; do
    fail "a function of over 80 lines: $hit"
done < <(git ls-files '*.cpp' 2>/dev/null | grep -v -E '^(tests|bench|fuzz|tools)/' |
    xargs awk 'FNR == 1 { start = 0 }
        /^{/ && prev !~ /^(class|struct|enum|namespace)[ \t]/ && prev !~ /=[ \t]*$/ {
            start = FNR; name = prev }
        { prev = $0 }
        /^}/ && start { if (FNR - start - 1 > 80) print FILENAME ": " name " (" FNR - start - 1 " lines)"; start = 0 }')
# A file's own helpers, in its unnamed namespace, are camelCase; PascalCase is for what a
# library offers (its header's functions) and for types.
while IFS= read -r hit; do
    fail "a local helper not in camelCase: $hit"
done < <(git ls-files '*.cpp' 2>/dev/null | grep -v -E '^(tests|bench|fuzz|tools)/' |
    xargs awk 'FNR == 1 { anon = 0; depth = 0 }
        anon && depth == 0 && /^[A-Za-z]/ && /\(/ && !/;[ \t]*$/ &&
            !/^(class|struct|enum|using|namespace|template|typedef|constexpr|static|inline|const |extern)/ {
            line = $0; sub(/\(.*/, "", line); n = split(line, parts, /[ \t*&:]+/)
            if (parts[n] ~ /^[A-Z]/ && parts[n] !~ /^operator/) print FILENAME ":" FNR ": " parts[n] }
        anon {
            text = $0; gsub(/"([^"\\]|\\.)*"/, "", text); sub(/\/\/.*/, "", text)
            depth += gsub(/\{/, "{", text) - gsub(/\}/, "}", text)
            if (depth < 0) anon = 0 }
        /^namespace \{/ { anon = 1; depth = 0 }')
# What a library offers, the free functions its headers declare, is PascalCase.
while IFS= read -r hit; do
    fail "a library's function not in PascalCase: $hit"
done < <(git ls-files '*.h' 2>/dev/null | grep -v -E '^(tests|bench|fuzz|tools)/' |
    xargs awk 'FNR == 1 { depth = 0 }
        depth == 1 && /^[A-Za-z\[]/ && /\(/ &&
            !/^(class|struct|enum|using|namespace|typedef|extern|Q_)/ {
            line = $0; sub(/^(\[\[nodiscard\]\] )?((inline|constexpr|static) )*/, "", line)
            while (gsub(/<[^<>]*>/, "", line) > 0) {}
            sub(/\(.*/, "", line); n = split(line, parts, /[ \t*&:]+/)
            if (parts[n] ~ /^[a-z]/ && parts[n] !~ /^operator/) print FILENAME ":" FNR ": " parts[n] }
        { text = $0; gsub(/"([^"\\]|\\.)*"/, "", text); sub(/\/\/.*/, "", text)
          depth += gsub(/\{/, "{", text) - gsub(/\}/, "}", text) }')
exit $((failures > 0))
