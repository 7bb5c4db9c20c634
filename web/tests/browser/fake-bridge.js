// Installed into the page before its scripts: a stand-in for the launcher window's bridge. It
// records every call, answers from a table the test fills, can hold a call until the test
// releases it, and sends events to the page.
(() => {
  const events = new EventTarget();
  const answers = new Map();
  const held = new Map();
  const afterCalls = new Map();
  const handlers = new Map();
  const fake = {
    calls: [],
    // Answers `cmd` by running `fn(args)` (its reply, or a promise of it) on every call.
    handle(cmd, fn) {
      handlers.set(cmd, fn);
    },
    answer(cmd, reply) {
      answers.set(cmd, reply);
    },
    // What the native side answers once a command has changed its state: from the call of
    // `trigger` on, `cmd` answers `reply`.
    answerAfter(trigger, cmd, reply) {
      afterCalls.set(trigger, [...(afterCalls.get(trigger) ?? []), [cmd, reply]]);
    },
    hold(cmd) {
      held.set(cmd, []);
    },
    release(cmd, reply) {
      const waiting = held.get(cmd) ?? [];
      held.delete(cmd);
      for (const resolve of waiting) resolve(JSON.stringify(reply));
    },
    // Answers one held call alone (the oldest unless `index` says otherwise); the others stay held.
    releaseOne(cmd, reply, index = 0) {
      const waiting = held.get(cmd) ?? [];
      const [chosen] = waiting.splice(index, 1);
      if (chosen) chosen(JSON.stringify(reply));
    },
    emit(event, payload) {
      events.dispatchEvent(new CustomEvent(event, { detail: payload }));
    },
    called(cmd) {
      return fake.calls.filter((c) => c.cmd === cmd);
    },
  };
  const defaults = {
    "plugin:app|version": { ok: true, value: "3.2.12" },
    "plugin:window|get_all_windows": { ok: true, value: ["main"] },
  };
  window.__fake = fake;
  // The news feed points at a closed loopback port unless a test serves one.
  const endpoints = { newsFeed: "http://127.0.0.1:9/news", newsMirror: "http://127.0.0.1:9/mirror" };
  // As the window does: the message's own reply says nothing, the answer follows as an event.
  const answerTarget = new EventTarget();
  // A slow native side, when the harness asks for one (QUARNEL_PAGE_STRESS). The window's own
  // timer, taken before a test's fake clock replaces it: the native side keeps real time.
  const answerDelayMs = window.__fakeAnswerDelayMs ?? 0;
  const realSetTimeout = window.setTimeout.bind(window);
  window.__QUARNEL__ = { invokeKey: "test-key", label: "main", automation: false, endpoints, events, answers: answerTarget };
  // The reply text of one call, or a promise of it.
  const replyFor = (call) => {
    fake.calls.push({ cmd: call.cmd, args: call.args });
    for (const [cmd, reply] of afterCalls.get(call.cmd) ?? []) answers.set(cmd, reply);
    if (call.cmd === "plugin:event|emit") {
      setTimeout(() => fake.emit(call.args.event, call.args.payload), 0);
      return Promise.resolve(JSON.stringify({ ok: true, value: null }));
    }
    if (held.has(call.cmd)) return new Promise((resolve) => held.get(call.cmd).push(resolve));
    if (handlers.has(call.cmd)) return Promise.resolve(handlers.get(call.cmd)(call.args)).then((reply) => JSON.stringify(reply));
    const reply = answers.get(call.cmd) ?? defaults[call.cmd] ?? { ok: false, error: `Command ${call.cmd} not found` };
    return Promise.resolve(JSON.stringify(reply));
  };
  window.webkit = {
    messageHandlers: {
      quarnel: {
        postMessage(message) {
          const call = JSON.parse(message);
          void replyFor(call).then((text) => {
            const deliver = () => answerTarget.dispatchEvent(new CustomEvent("answer", { detail: { id: call.id, reply: text } }));
            if (answerDelayMs > 0) realSetTimeout(deliver, answerDelayMs);
            else deliver();
          });
          return Promise.resolve(undefined);
        },
      },
    },
  };
})();
