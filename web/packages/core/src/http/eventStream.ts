// Reads a server-sent event stream line by line and hands each complete event to `onEvent`.
import { noop } from "./abort";
import { sseBodyMissingError } from "./httpErrors";
import type { SseEvent } from "./types";

export async function readEventStream(
  response: Response,
  onEvent: (event: SseEvent) => void,
  signal?: AbortSignal | null,
): Promise<void> {
  if (!response.body) throw sseBodyMissingError();
  const reader = response.body.getReader();
  const decoder = new TextDecoder("utf-8");
  let pending = "";
  let eventName = "message";
  let eventId: string | undefined;
  let dataLines: string[] = [];

  const dispatch = () => {
    if (dataLines.length > 0) {
      const event: SseEvent = { event: eventName, data: dataLines.join("\n") };
      if (eventId !== undefined) event.id = eventId;
      dataLines = [];
      eventName = "message";
      eventId = undefined;
      onEvent(event);
      return;
    }
    eventName = "message";
    eventId = undefined;
  };
  const processLine = (rawLine: string) => {
    const line = rawLine.endsWith("\r") ? rawLine.slice(0, -1) : rawLine;
    if (line === "") {
      dispatch();
      return;
    }
    if (line.startsWith(":")) return;
    const colon = line.indexOf(":");
    const field = colon === -1 ? line : line.slice(0, colon);
    let value = colon === -1 ? "" : line.slice(colon + 1);
    if (value.startsWith(" ")) value = value.slice(1);
    if (field === "event") eventName = value === "" ? "message" : value;
    else if (field === "data") dataLines.push(value);
    else if (field === "id") eventId = value;
  };
  const processText = (text: string) => {
    pending += text;
    let newline = pending.indexOf("\n");
    while (newline !== -1) {
      processLine(pending.slice(0, newline));
      pending = pending.slice(newline + 1);
      newline = pending.indexOf("\n");
    }
  };

  const onAbort = () => {
    reader.cancel().catch(noop);
  };
  if (signal?.aborted) onAbort();
  else signal?.addEventListener("abort", onAbort, { once: true });
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      processText(decoder.decode(value, { stream: true }));
    }
    processText(decoder.decode());
    if (pending !== "") {
      processLine(pending);
      pending = "";
    }
    dispatch();
  } finally {
    signal?.removeEventListener("abort", onAbort);
    reader.cancel().catch(noop);
    reader.releaseLock();
  }
}
