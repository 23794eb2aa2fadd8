#!/usr/bin/env bash
# The program folder made by "cmake --install": the program with its own
# libraries and pictures and nothing of the tests; it runs from there without
# the build tree; a reinstall keeps the user's mail, settings and toolbar layouts.
#   program-folder.sh SOURCES BUILD
src=$1 build=$2
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

with_scratch
dir="$scratch/My Programs/Orvane"

cmake --install "$build" --prefix "$dir" >/dev/null || fail "install"

# The databases and the mail folders are there.
for f in Mail.Mdb Toolbars.Mdb; do
    [ -f "$dir/$f" ] || fail "$f was not made"
done
for d in Inbox SentItems Outbox DeletedItems Attachments Downloads; do
    [ -d "$dir/$d" ] || fail "mail folder $d was not made"
done
# The toolbar catalogue's pictures, each under the name the layouts give it.
while IFS= read -r picture; do
    [ -s "$dir/$picture" ] || fail "picture $picture is missing"
done < <(sql "$dir/Toolbars.Mdb" "SELECT DISTINCT PictureFileName FROM TV_Buttons WHERE PictureFileName <> ''")

# The only program is "mails"; the libraries it loads come from the program
# folder itself, never from the build tree; no test program or test library
# is there.
[ -x "$dir/mails" ] || fail "no program"
readelf -d "$dir/mails" | grep -q 'R.*PATH.*\[\$ORIGIN\]' || fail "the program does not look beside itself for its libraries"
loaded=$(ldd "$dir/mails")
if grep -q "not found" <<<"$loaded"; then fail "unresolved libraries: $(grep 'not found' <<<"$loaded")"; fi
if grep -qF "$build" <<<"$loaded"; then fail "libraries loaded from the build tree: $(grep -F "$build" <<<"$loaded")"; fi
grep -qF "$dir/liborvplatform.so" <<<"$loaded" || fail "the program's own libraries are not loaded from its folder: $loaded"
while IFS= read -r -d '' f; do
    name=${f##*/}
    [ "$name" != mails ] || continue
    if [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = 177ELF ]; then
        if readelf -l "$f" 2>/dev/null | grep -q "program interpreter"; then fail "$name is a program"; fi
        case $name in
            lib*.so | lib*.so.*) ;;
            *) fail "$name is not a library" ;;
        esac
        case $name in *test* | *gtest* | *fuzz* | *bench*) fail "$name is a test library" ;; esac
    elif [ -x "$f" ]; then
        fail "$name is an executable file in the program folder"
    fi
done < <(find "$dir" -maxdepth 1 -type f -print0)
[ -z "$(find "$dir" -mindepth 2 -type f)" ] || fail "files below the mail folders: $(find "$dir" -mindepth 2 -type f)"

# Started from there, the program takes that folder as its own.
QT_QPA_PLATFORM=offscreen "$dir/mails" >"$scratch/out.txt" 2>&1 &
program=$!
inbox() { [ "$(sql "$dir/Mail.Mdb" "SELECT InboxFolder FROM Globals" 2>/dev/null)" = "$dir/Inbox/" ]; }
wait_for 60 inbox || fail "the program did not fill its settings from its folder: $(cat "$scratch/out.txt")"
kill -0 "$program" || fail "the program ended: $(cat "$scratch/out.txt")"
stop_pid "$program"
program=""

# What the user made: a message, a setting, a toolbar layout.
printf 'From: a@example.com\r\nSubject: kept\r\n\r\nbody\r\n' > "$dir/Inbox/kept.eml"
sql "$dir/Mail.Mdb" "UPDATE Globals SET TimeOutMails = 77"
sql "$dir/Toolbars.Mdb" "UPDATE TV_ToolBars SET Caption = 'Mine', Visible = 0 WHERE ID = 1"
before=$(cd "$dir" && find . -type f ! -name 'lib*.so*' ! -name mails ! -name '*.png' -print0 | sort -z | xargs -0 sha256sum)

# A rebuild installs again: the program and libraries are replaced, the data is not.
cmake --install "$build" --prefix "$dir" >/dev/null || fail "second install"
after=$(cd "$dir" && find . -type f ! -name 'lib*.so*' ! -name mails ! -name '*.png' -print0 | sort -z | xargs -0 sha256sum)
[ "$before" = "$after" ] || fail "a reinstall changed the user's files: $(diff <(echo "$before") <(echo "$after"))"
[ "$(sql "$dir/Mail.Mdb" "SELECT TimeOutMails FROM Globals")" = 77 ] || fail "setting lost"
[ "$(sql "$dir/Toolbars.Mdb" "SELECT Caption || Visible FROM TV_ToolBars WHERE ID = 1")" = Mine0 ] || fail "toolbar layout lost"
grep -q "Subject: kept" "$dir/Inbox/kept.eml" || fail "message lost"
echo "program folder ok"
