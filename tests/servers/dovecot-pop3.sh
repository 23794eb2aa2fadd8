#!/usr/bin/env bash
# A real Dovecot POP3 server on 127.0.0.1, for tests.
#
#   dovecot-pop3.sh ROOT PORT [USER PASSWORD]...
#
# ROOT is an empty folder under /tmp (Dovecot's own users must be able to walk
# into it). The script writes the configuration, the password file and one
# maildir per user there, refuses to start when PORT already answers, prints
# "STARTING" and then becomes the Dovecot master in the foreground, so the
# caller owns its process id: SIGTERM stops it. Messages for USER are plain
# files dropped into ROOT/mail/USER/new/, owned by nobody:nogroup.
set -euo pipefail

if [ $# -lt 2 ] || [ $(( $# % 2 )) -ne 0 ]; then
    echo "usage: $0 ROOT PORT [USER PASSWORD]..." >&2
    exit 2
fi
root=$1 port=$2
shift 2

case $root in /*) ;; *) echo "ROOT must be an absolute path: $root" >&2; exit 2 ;; esac
case $port in ''|*[!0-9]*) echo "PORT must be a number: $port" >&2; exit 2 ;; esac
[ -d "$root" ] || { echo "no such folder: $root" >&2; exit 2; }

if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "port $port on 127.0.0.1 is taken: refusing to start" >&2
    exit 3
fi

chmod 755 "$root"
mkdir -p "$root/run" "$root/state" "$root/mail" "$root/home"
chmod 755 "$root/run" "$root/state"

: > "$root/users"
chmod 644 "$root/users"
while [ $# -gt 0 ]; do
    user=$1 password=$2
    shift 2
    case $user$password in *:*|*$'\n'*)
        echo "user names and passwords must not hold ':' or line breaks" >&2; exit 2 ;;
    esac
    printf '%s:{PLAIN}%s\n' "$user" "$password" >> "$root/users"
    mkdir -p "$root/mail/$user/new" "$root/mail/$user/cur" "$root/mail/$user/tmp" "$root/home/$user"
done
chown -R nobody:nogroup "$root/mail" "$root/home"

cat > "$root/dovecot.conf" <<CONF
base_dir = $root/run
state_dir = $root/state
log_path = $root/dovecot.log
protocols = pop3
listen = 127.0.0.1
ssl = no
disable_plaintext_auth = no
auth_mechanisms = plain login
auth_failure_delay = 0
default_login_user = dovenull
default_internal_user = dovecot
mail_location = maildir:$root/mail/%u
passdb {
  driver = passwd-file
  args = scheme=PLAIN $root/users
}
userdb {
  driver = static
  args = uid=nobody gid=nogroup home=$root/home/%u
}
service pop3-login {
  inet_listener pop3 {
    address = 127.0.0.1
    port = $port
  }
  inet_listener pop3s {
    port = 0
  }
}
service anvil {
  unix_listener anvil-auth-penalty {
    mode = 0
  }
}
CONF

echo STARTING
exec /usr/sbin/dovecot -F -c "$root/dovecot.conf"
