// A stand-in for what the launcher window gives the page: the meta object and WebKit's message
// handler. Calls are recorded; answers come from a table of command -> reply or a function.
export interface SentCall {
  id: string;
  key: string;
  cmd: string;
  args: Record<string, unknown>;
}

type Answer = { ok: true; value: unknown } | { ok: false; error: string };
// An answer, or one that comes when the test lets it.
type Given = Answer | Promise<Answer>;

export interface FakeNative {
  calls: SentCall[];
  events: EventTarget;
  answer(cmd: string, answer: Answer | ((args: Record<string, unknown>) => Given)): void;
  uninstall(): void;
}

export function installFakeNative(
  label = "main",
  invokeKey = "key-123",
  endpoints?: Record<string, unknown>,
): FakeNative {
  const calls: SentCall[] = [];
  const answers = new Map<string, Answer | ((args: Record<string, unknown>) => Given)>();
  const events = new EventTarget();
  // As the window does: the message's own reply says nothing, the answer follows as an event.
  const answerTarget = new EventTarget();
  const g = globalThis as unknown as { window?: unknown };
  g.window = {
    __QUARNEL__: { invokeKey, label, automation: false, endpoints, events, answers: answerTarget },
    webkit: {
      messageHandlers: {
        quarnel: {
          async postMessage(message: string) {
            const call = JSON.parse(message) as SentCall;
            calls.push(call);
            const entry = answers.get(call.cmd);
            const given = typeof entry === "function" ? entry(call.args) : entry;
            void Promise.resolve(given).then((reply) => {
              const text = JSON.stringify(reply ?? { ok: false, error: `Command ${call.cmd} not found` });
              answerTarget.dispatchEvent(new CustomEvent("answer", { detail: { id: call.id, reply: text } }));
            });
            return undefined;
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
