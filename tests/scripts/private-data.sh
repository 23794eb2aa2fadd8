#!/usr/bin/env bash
# The program's data is the user's alone: a first install makes the databases
# 0600 and the mail folders 0700; a reinstall over data an earlier version
# left readable by others narrows it without changing its contents; what the
# program makes in its first run is private too, whatever the umask it was
# started with.
#   private-data.sh SOURCES BUILD
src=$1 build=$2
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

with_scratch
dir="$scratch/Orvane"
folders=(Inbox SentItems Outbox DeletedItems Attachments Downloads)

mode() { stat -c %a -- "$1"; }
# check_private: every data file 0600, every data folder 0700.
check_private() {
    local what=$1 f
    for f in Mail.Mdb Toolbars.Mdb; do
        [ "$(mode "$dir/$f")" = 600 ] || fail "$what: $f is $(mode "$dir/$f")"
    done
    while IFS= read -r -d '' f; do
        if [ -d "$f" ]; then
            [ "$(mode "$f")" = 700 ] || fail "$what: folder ${f#$dir/} is $(mode "$f")"
        else
            [ "$(mode "$f")" = 600 ] || fail "$what: ${f#$dir/} is $(mode "$f")"
        fi
    done < <(cd "$dir" && find "${folders[@]/#/$dir/}" -print0)
}

# A first install, with the usual umask.
umask 022
cmake --install "$build" --prefix "$dir" >/dev/null || fail "install"
check_private "first install"
[ -x "$dir/mails" ] || fail "the program is not executable"

# An earlier version's data, readable by everyone: a reinstall narrows it and
# keeps every byte.
chmod 644 "$dir/Mail.Mdb" "$dir/Toolbars.Mdb"
chmod 755 "${folders[@]/#/$dir/}"
mkdir "$dir/Inbox/Old"
printf 'Subject: old\r\n\r\nbody\r\n' > "$dir/Inbox/Old/old.822"
printf 'Subject: kept\r\n\r\nbody\r\n' > "$dir/Outbox/kept.822"
chmod 644 "$dir/Outbox/kept.822" "$dir/Inbox/Old/old.822"
chmod 755 "$dir/Inbox/Old"
printf 'Date: then\r\n' > "$dir/Errors.Txt"
chmod 644 "$dir/Errors.Txt"
sums() { (cd "$dir" && find . -type f ! -name 'lib*.so*' ! -name mails ! -name '*.png' -print0 | sort -z | xargs -0 sha256sum); }
before=$(sums)
cmake --install "$build" --prefix "$dir" >/dev/null || fail "reinstall"
check_private "reinstall"
[ "$(mode "$dir/Errors.Txt")" = 600 ] || fail "Errors.Txt is $(mode "$dir/Errors.Txt")"
[ "$before" = "$(sums)" ] || fail "a reinstall changed the data: $(diff <(echo "$before") <(sums))"

# The first run, started with a umask that would let everyone read, stores
# its settings and leaves the databases and folders private; any file it
# adds to the program folder is private too.
rm -rf "${dir:?}/Inbox/Old" "$dir/Outbox/kept.822" "$dir/Errors.Txt"
umask 000
QT_QPA_PLATFORM=offscreen "$dir/mails" >"$scratch/out.txt" 2>&1 &
program=$!
umask 022
filled() { [ "$(sql "$dir/Mail.Mdb" "SELECT count(*) FROM Globals" 2>/dev/null)" = 1 ]; }
wait_for 60 filled || fail "the program did not store its settings: $(cat "$scratch/out.txt")"
kill -0 "$program" || fail "the program ended: $(cat "$scratch/out.txt")"
stop_pid "$program"
program=""
check_private "first run"
while IFS= read -r -d '' f; do
    [ "$(mode "$f")" = 600 ] || fail "first run: ${f#$dir/} is $(mode "$f")"
done < <(find "$dir" -maxdepth 1 -type f -newer "$dir/Toolbars.Mdb" ! -name 'lib*.so*' ! -name mails ! -name '*.png' -print0)
echo "private data ok"
