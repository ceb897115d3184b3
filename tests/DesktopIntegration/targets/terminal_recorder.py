#!/usr/bin/python3
# The program the terminal tests run in xterm and xfce4-terminal: it reads
# its terminal's keys one by one (no line editing, no echo of the terminal's
# own), writes every byte it gets to the file named by its argument, and
# shows it on the screen as a shell would echo it (a Return as a new line).
# So a test reads exactly what the terminal handed its program, byte for byte.
import os
import sys
import tty

log = os.open(sys.argv[1], os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600)
tty.setcbreak(0)
while True:
    data = os.read(0, 4096)
    if not data:
        break
    os.write(log, data)
    os.write(1, data.replace(b'\r', b'\n').replace(b'\n', b'\r\n'))
