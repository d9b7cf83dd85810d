#!/usr/bin/env python3
"""Listens to the automation interface's event stream as a button panel would, printing each message as a
line of JSON. Ends once a state message shows TAKE on confirmed by the device (with --transfer: once a
transfer in progress has ended), when the server refuses the connection (printing {"refused": HTTP_STATUS})
or closes the stream ({"closed": CODE}), or after the time-out. Usage: events-client.py [--transfer] URL [TOKEN]"""
import asyncio
import json
import sys

import websockets


def take_on_confirmed(message):
    take = message.get("device", {}).get("take", {})
    return message.get("type") == "state" and take.get("state") == "confirmed" and take.get("value")


async def main():
    arguments = sys.argv[1:]
    until_transfer_ends = arguments[:1] == ["--transfer"]
    if until_transfer_ends:
        arguments = arguments[1:]
    url = arguments[0]
    headers = {"Authorization": "Bearer " + arguments[1]} if len(arguments) > 1 else {}
    transferring = False
    try:
        async with websockets.connect(url, extra_headers=headers, open_timeout=10) as stream:
            while True:
                message = json.loads(await asyncio.wait_for(stream.recv(), 20))
                print(json.dumps(message), flush=True)
                if until_transfer_ends:
                    if message.get("type") == "transfer":
                        if message["transfer"] is not None:
                            transferring = True
                        elif transferring:
                            return
                elif take_on_confirmed(message):
                    return
    except websockets.exceptions.InvalidStatusCode as refused:
        print(json.dumps({"refused": refused.status_code}), flush=True)
    except websockets.exceptions.ConnectionClosed as closed:
        print(json.dumps({"closed": closed.code}), flush=True)


asyncio.run(main())
