#!/usr/bin/env python3
"""A terminal server on 127.0.0.1 that misbehaves in one chosen way, for the tool's fault tests and the
flood measurements. Prints the port it listens on, then serves one connection after another until killed.

  misbehaving-server.py MODE

flood        sends bytes without a pause (a raw tcp:// line that never ends)
escaped      sends the Telnet-escaped byte 0xFF without a pause (an RFC 2217 line)
negotiate    repeats WILL/WONT/DO/DONT without a pause and never reads
subneg       opens a subnegotiation and never ends it
silent       accepts, reads what comes, and never answers
close-after  closes the connection as soon as the client has sent something
"""
import socket
import sys
import threading

IAC, WILL, WONT, DO, DONT, SB = 255, 251, 252, 253, 254, 250


def endless(connection, chunk):
    while True:
        connection.sendall(chunk)


def serve(connection, mode):
    try:
        if mode == "flood":
            endless(connection, b"Z" * 65536)
        elif mode == "escaped":
            endless(connection, bytes([IAC]) * 65536)
        elif mode == "negotiate":
            endless(connection, bytes([IAC, WILL, 0, IAC, WONT, 0, IAC, DO, 24, IAC, DONT, 24]) * 4096)
        elif mode == "subneg":
            connection.sendall(bytes([IAC, SB, 44]))
            endless(connection, b"\x01" * 65536)
        elif mode == "silent":
            while connection.recv(65536):
                pass
        elif mode == "close-after":
            connection.recv(65536)
    except OSError:
        pass
    finally:
        connection.close()


def main():
    mode = sys.argv[1]
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    print(listener.getsockname()[1], flush=True)
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection, mode), daemon=True).start()


if __name__ == "__main__":
    main()
