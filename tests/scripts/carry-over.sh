#!/usr/bin/env bash
# Data an earlier version kept in the build tree is copied into the new
# program folder at the first install, with the mail folder settings moved
# along; the build tree keeps its copy, and a folder that has data is never
# written over.
#   carry-over.sh SOURCES BUILD
src=$1 build=$2
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
. "$src/scripts/packages.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
old="$scratch/it's build/bin" dir="$scratch/new's home/orvane"
quoted=${old//\'/\'\'}
cmake -DFOLDER="$old" -P "$src/data/MakeProgramData.cmake"

# Never used: nothing to carry over.
orv_carry_over_build_data "$old" "$dir" >/dev/null
[ ! -e "$dir" ] || fail "an unused build folder was copied"

sql "$old/Mail.Mdb" "INSERT INTO Globals (InboxFolder, SentItemsFolder, OutboxFolder, TimeOutMails)
                     VALUES ('$quoted/Inbox/', '/srv/mine/Sent/', '$quoted/Outbox/', 33)"
sql "$old/Toolbars.Mdb" "UPDATE TV_ToolBars SET Caption = 'Mine' WHERE ID = 1"
printf 'Subject: old\r\n\r\nbody\r\n' > "$old/Inbox/old.eml"
chmod 644 "$old/Mail.Mdb" "$old/Toolbars.Mdb" "$old/Inbox/old.eml"
chmod 755 "$old/Inbox"
orv_carry_over_build_data "$old" "$dir" >/dev/null || fail "carry over"

[ "$(sql "$dir/Mail.Mdb" "SELECT InboxFolder || '|' || SentItemsFolder || '|' || OutboxFolder || '|' || TimeOutMails FROM Globals")" = \
  "$dir/Inbox/|/srv/mine/Sent/|$dir/Outbox/|33" ] || fail "settings: $(sql "$dir/Mail.Mdb" "SELECT * FROM Globals")"
[ "$(sql "$dir/Toolbars.Mdb" "SELECT Caption FROM TV_ToolBars WHERE ID = 1")" = Mine ] || fail "toolbar layout not carried over"
cmp -s "$old/Inbox/old.eml" "$dir/Inbox/old.eml" || fail "message not carried over"
[ -f "$old/Inbox/old.eml" ] || fail "the build folder lost its copy"
# The copies are private, also when the build folder's were not.
for f in Mail.Mdb Toolbars.Mdb Inbox/old.eml; do
    [ "$(stat -c %a "$dir/$f")" = 600 ] || fail "$f was copied as $(stat -c %a "$dir/$f")"
done
[ "$(stat -c %a "$dir/Inbox")" = 700 ] || fail "Inbox was copied as $(stat -c %a "$dir/Inbox")"
[ "$(sql "$old/Mail.Mdb" "SELECT InboxFolder FROM Globals")" = "$old/Inbox/" ] || fail "the build folder's settings changed"

# Once the program folder has data, it is never written over.
printf 'Subject: new\r\n\r\nbody\r\n' > "$dir/Inbox/new.eml"
sql "$dir/Mail.Mdb" "UPDATE Globals SET TimeOutMails = 44"
printf 'Subject: later\r\n\r\nbody\r\n' > "$old/Inbox/later.eml"
orv_carry_over_build_data "$old" "$dir" >/dev/null || fail "second carry over"
[ "$(sql "$dir/Mail.Mdb" "SELECT TimeOutMails FROM Globals")" = 44 ] || fail "settings written over"
[ -f "$dir/Inbox/new.eml" ] && [ ! -e "$dir/Inbox/later.eml" ] || fail "mail folder written over"
echo "carry over ok"
