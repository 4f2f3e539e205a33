#!/usr/bin/python3
"""A real SMTP server on 127.0.0.1 for the mail tests, on aiosmtpd.

Listens on a free port and prints that port on a line of its own once it
accepts connections. Everything it sees goes into FOLDER:

  connection-N.log     every byte the client sent on connection N, after TLS
                       has been taken off (what a listener on the server sees)
  connection-N.closed  written once connection N has ended
  mail-M.eml           the data of accepted message M, byte for byte
  mail-M.envelope      its envelope, a line each: "connection N", "from ADDRESS"
                       and "to ADDRESS" for every recipient

Run with /usr/bin/python3 (Debian's aiosmtpd). Ends on SIGTERM.
"""

import argparse
import asyncio
import itertools
import os
import signal
import ssl

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--folder", required=True, help="where connections and mails are recorded")
    security = parser.add_mutually_exclusive_group()
    security.add_argument("--starttls", action="store_true", help="offer STARTTLS and require it before anything else")
    security.add_argument("--tls", action="store_true", help="TLS from the first byte, as on port 465")
    parser.add_argument("--cert", help="PEM certificate for --starttls and --tls")
    parser.add_argument("--key", help="PEM private key for --starttls and --tls")
    parser.add_argument("--user", help="require a login with this user name")
    parser.add_argument("--password", help="the password that goes with --user")
    parser.add_argument("--refuse", action="append", default=[], help="answer 550 to this recipient")
    parser.add_argument("--stall", choices=["data", "quit"],
                        help="never answer the end of the data (the mail is recorded all the same) or QUIT")
    parser.add_argument("--delay", type=float, default=0.0,
                        help="answer every step, the greeting included, this many seconds late")
    return parser.parse_args()


class Recorder:
    """Keeps every accepted message with its envelope; refuses the recipients it was told to."""

    def __init__(self, folder, refused, stall):
        self.folder = folder
        self.refused = set(refused)
        self.stall = stall
        self.numbers = itertools.count(1)

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in self.refused:
            return "550 5.1.1 No such mailbox here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        number = next(self.numbers)
        base = os.path.join(self.folder, "mail-%d" % number)
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".envelope", "w") as f:
            f.write("connection %d\nfrom %s\n" % (server.number, envelope.mail_from))
            f.writelines("to %s\n" % address for address in envelope.rcpt_tos)
        if self.stall == "data":
            await asyncio.Event().wait()
        return "250 OK: queued as %d" % number

    async def handle_QUIT(self, server, session, envelope):
        if self.stall == "quit":
            await asyncio.Event().wait()
        return "221 Bye"


def recording_smtp(folder, delay):
    """The SMTP protocol class, one instance per connection, that writes down what the client sends
    and answers each step `delay` seconds late."""
    numbers = itertools.count(1)

    class RecordingSMTP(SMTP):
        number = None
        replying = False  # within a reply of several lines, whose first line has gone out

        async def push(self, status):
            # The whole reply comes late, not each of its lines.
            if delay and not self.replying:
                await asyncio.sleep(delay)
            line = status.encode() if isinstance(status, str) else status
            self.replying = line[3:4] == b"-"
            await super().push(status)

        def connection_made(self, transport):
            # Called again when STARTTLS puts TLS under the same connection.
            if self.number is None:
                self.number = next(numbers)
                self.transcript = open(os.path.join(folder, "connection-%d.log" % self.number), "wb")
            super().connection_made(transport)

        def data_received(self, data):
            self.transcript.write(data)
            self.transcript.flush()
            super().data_received(data)

        def connection_lost(self, error):
            self.transcript.close()
            open(os.path.join(folder, "connection-%d.closed" % self.number), "wb").close()
            super().connection_lost(error)

    return RecordingSMTP


def main():
    args = parse_arguments()
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)

    tls_context = None
    if args.starttls or args.tls:
        tls_context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls_context.load_cert_chain(args.cert, args.key)

    login = {}
    if args.user is not None:
        def authenticator(server, session, envelope, mechanism, auth_data):
            ok = (isinstance(auth_data, LoginPassword) and auth_data.login == args.user.encode()
                  and auth_data.password == args.password.encode())
            # handled=False: aiosmtpd then answers the client itself, 235 or 535.
            return AuthResult(success=ok, handled=False)

        # Without --starttls or --tls a login over plain text is accepted, so
        # that a test can see whether a client sends its password in the clear.
        login = dict(authenticator=authenticator, auth_required=True, auth_require_tls=False)

    protocol = recording_smtp(args.folder, args.delay)
    handler = Recorder(args.folder, args.refuse, args.stall)

    def new_connection():
        return protocol(handler, hostname="kelvaro-test-server", loop=loop,
                        tls_context=tls_context if args.starttls else None,
                        require_starttls=args.starttls, **login)

    server = loop.run_until_complete(loop.create_server(
        new_connection, host="127.0.0.1", port=0, ssl=tls_context if args.tls else None))
    print(server.sockets[0].getsockname()[1], flush=True)

    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    loop.run_forever()
    server.close()


if __name__ == "__main__":
    main()
