#!/usr/bin/env bash
# Runs a command on a D-Bus session of its own that can start only the services
# the desktop tests use, whatever else the machine has installed. With the
# system's service folders, a desktop portal started on behalf of one test (the
# application reads the colour scheme from it) owns the portal's name for the
# rest of the session, and the next test's stand-in portal cannot take it.
#
# A test that wants another real service on purpose starts it itself, or puts
# its .service file in $VELMORA_TEST_BUS_SERVICES: the bus reads that folder
# again when it changes.
set -euo pipefail
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
services="$folder/services"
mkdir "$services"

# The accessibility bus (AT-SPI), started by the first client that asks for it.
# The keyring's Secret Service is not here: scripts/with-keyring.sh starts it
# unlocked, and a locked one started by the bus would only ask for a password.
wanted=(org.a11y.Bus)
for name in "${wanted[@]}"; do
  for dir in /usr/local/share/dbus-1/services /usr/share/dbus-1/services; do
    if [[ -f "$dir/$name.service" ]]; then
      cp "$dir/$name.service" "$services/"
      break
    fi
  done
done

cat > "$folder/session.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=$folder</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
  <!-- The limits of the system's session bus: as good as none. -->
  <limit name="max_incoming_bytes">1000000000</limit>
  <limit name="max_incoming_unix_fds">250000000</limit>
  <limit name="max_outgoing_bytes">1000000000</limit>
  <limit name="max_outgoing_unix_fds">250000000</limit>
  <limit name="max_message_size">1000000000</limit>
  <limit name="service_start_timeout">120000</limit>
  <limit name="auth_timeout">240000</limit>
  <limit name="pending_fd_timeout">150000</limit>
  <limit name="max_completed_connections">100000</limit>
  <limit name="max_incomplete_connections">10000</limit>
  <limit name="max_connections_per_user">100000</limit>
  <limit name="max_pending_service_starts">10000</limit>
  <limit name="max_names_per_connection">50000</limit>
  <limit name="max_match_rules_per_connection">50000</limit>
  <limit name="max_replies_per_connection">50000</limit>
</busconfig>
EOF

export VELMORA_TEST_BUS_SERVICES="$services"
status=0
dbus-run-session --config-file="$folder/session.conf" -- "$@" || status=$?
exit $status
