import { describe, expect, test } from "vitest";
import { readEventStream } from "./eventStream";
import { stalledStream, streamOf } from "./fake-fetch.test-support";
import type { SseEvent } from "./types";

async function eventsOf(...pieces: Array<string | Uint8Array>): Promise<SseEvent[]> {
  const events: SseEvent[] = [];
  await readEventStream(new Response(streamOf(...pieces)), (event) => events.push(event));
  return events;
}

describe("readEventStream", () => {
  test.each<[string, Array<string | Uint8Array>, SseEvent[]]>([
    ["two data lines, the first ending in a carriage return", ["data: a\r\ndata: b\n\n"], [{ event: "message", data: "a\nb" }]],
    ["an event line without data delivers nothing and the name resets", ["event: ping\n\ndata: x\n\n"], [{ event: "message", data: "x" }]],
    ["a comment line delivers nothing", [": keep-alive\n\n"], []],
    ["a last event without a closing empty line", ["data: tail"], [{ event: "message", data: "tail" }]],
    ["named event with an id", ["event: notice\nid: 7\ndata: {\"n\":1}\n\n"], [{ event: "notice", data: '{"n":1}', id: "7" }]],
    ["the id is forgotten after dispatch", ["id: 1\ndata: a\n\ndata: b\n\n"], [{ event: "message", data: "a", id: "1" }, { event: "message", data: "b" }]],
    ["an empty event value sets message", ["event:\ndata: a\n\n"], [{ event: "message", data: "a" }]],
    ["only one leading space is dropped", ["data:  two\n\n"], [{ event: "message", data: " two" }]],
    ["a field without colon counts as empty value", ["data\n\n"], [{ event: "message", data: "" }]],
    ["unknown fields are ignored", ["retry: 5\nfoo: bar\ndata: a\n\n"], [{ event: "message", data: "a" }]],
    ["lines split across pieces", ["da", "ta: he", "llo\n", "\n"], [{ event: "message", data: "hello" }]],
    [
      "a character split across pieces",
      [new Uint8Array([0x64, 0x61, 0x74, 0x61, 0x3a, 0x20, 0xe4, 0xbd]), new Uint8Array([0xa0, 0x0a, 0x0a])],
      [{ event: "message", data: "你" }],
    ],
  ])("%s", async (_label, pieces, expected) => {
    expect(await eventsOf(...pieces)).toEqual(expected);
  });

  test("an answer without a body fails with SSE_BODY_MISSING", async () => {
    await expect(readEventStream(new Response(null), () => undefined)).rejects.toMatchObject({ code: "SSE_BODY_MISSING" });
  });

  test("the caller's signal cancels the reader", async () => {
    const { body, cancelled } = stalledStream("data: a\n\n");
    const controller = new AbortController();
    const events: SseEvent[] = [];
    const done = readEventStream(new Response(body), (event) => {
      events.push(event);
      controller.abort();
    }, controller.signal);
    await done;
    expect(events).toHaveLength(1);
    expect(cancelled()).toBe(true);
  });
});
