// A stand-in for what the launcher window gives the page: the meta object and WebKit's message
// handler. Calls are recorded; answers come from a table of command -> reply or a function.
export interface SentCall {
  key: string;
  cmd: string;
  args: Record<string, unknown>;
}

type Answer = { ok: true; value: unknown } | { ok: false; error: string };

export interface FakeNative {
  calls: SentCall[];
  events: EventTarget;
  answer(cmd: string, answer: Answer | ((args: Record<string, unknown>) => Answer)): void;
  uninstall(): void;
}

export function installFakeNative(
  label = "main",
  invokeKey = "key-123",
  endpoints?: Record<string, unknown>,
): FakeNative {
  const calls: SentCall[] = [];
  const answers = new Map<string, Answer | ((args: Record<string, unknown>) => Answer)>();
  const events = new EventTarget();
  const g = globalThis as unknown as { window?: unknown };
  g.window = {
    __QUARNEL__: { invokeKey, label, automation: false, endpoints, events },
    webkit: {
      messageHandlers: {
        quarnel: {
          async postMessage(message: string) {
            const call = JSON.parse(message) as SentCall;
            calls.push(call);
            const entry = answers.get(call.cmd);
            const reply = typeof entry === "function" ? entry(call.args) : entry;
            return JSON.stringify(reply ?? { ok: false, error: `Command ${call.cmd} not found` });
          },
        },
      },
    },
  };
  return {
    calls,
    events,
    answer: (cmd, answer) => answers.set(cmd, answer),
    uninstall: () => {
      delete g.window;
    },
  };
}
