#!/usr/bin/env python3
"""Listens to the automation interface's event stream as a button panel would, printing each message as a
line of JSON. Ends once a state message shows TAKE on confirmed by the device, when the server refuses the
connection (printing {"refused": HTTP_STATUS}) or closes the stream ({"closed": CODE}), or after the time-out. Usage: events-client.py URL [TOKEN]"""
import asyncio
import json
import sys

import websockets


async def main():
    url = sys.argv[1]
    headers = {"Authorization": "Bearer " + sys.argv[2]} if len(sys.argv) > 2 else {}
    try:
        async with websockets.connect(url, extra_headers=headers, open_timeout=10) as stream:
            while True:
                message = json.loads(await asyncio.wait_for(stream.recv(), 20))
                print(json.dumps(message), flush=True)
                take = message.get("device", {}).get("take", {})
                if message.get("type") == "state" and take.get("state") == "confirmed" and take.get("value"):
                    return
    except websockets.exceptions.InvalidStatusCode as refused:
        print(json.dumps({"refused": refused.status_code}), flush=True)
    except websockets.exceptions.ConnectionClosed as closed:
        print(json.dumps({"closed": closed.code}), flush=True)


asyncio.run(main())
