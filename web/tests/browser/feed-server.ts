// The news feed's two hosts on loopback for browser tests: each file answers as the test says
// (a body, a status, or a request that never ends), with the cross-origin header the public
// hosts send.
import { createServer, type Server, type ServerResponse } from "node:http";
import type { Socket } from "node:net";

export type FeedAnswer = string | Buffer | { status: number } | "stall";

export interface FeedHost {
  base: string;
  serve(file: string, answer: FeedAnswer, contentType?: string): void;
  requests(file: string): number;
}

async function host(path: string): Promise<FeedHost & { close(): Promise<void> }> {
  const routes = new Map<string, { answer: FeedAnswer; type: string }>();
  const counts = new Map<string, number>();
  const sockets = new Set<Socket>();
  const stalled = new Set<ServerResponse>();
  const server: Server = createServer((req, res) => {
    const file = new URL(req.url ?? "/", "http://x").pathname.replace(`${path}/`, "");
    counts.set(file, (counts.get(file) ?? 0) + 1);
    const route = routes.get(file);
    const headers = { "access-control-allow-origin": "*", "content-type": route?.type ?? "text/plain" };
    if (!route) return void res.writeHead(404, headers).end("no such file");
    if (route.answer === "stall") return void stalled.add(res);
    if (typeof route.answer === "object" && "status" in route.answer) return void res.writeHead(route.answer.status, headers).end("failed");
    res.writeHead(200, headers).end(route.answer);
  });
  server.on("connection", (s) => {
    sockets.add(s);
    s.on("close", () => sockets.delete(s));
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const address = server.address();
  const port = typeof address === "object" && address ? address.port : 0;
  return {
    base: `http://127.0.0.1:${port}${path}`,
    serve: (file, answer, contentType = "application/json") => void routes.set(file, { answer, type: contentType }),
    requests: (file) => counts.get(file) ?? 0,
    close: () =>
      new Promise<void>((resolve) => {
        for (const s of sockets) s.destroy();
        server.close(() => resolve());
      }),
  };
}

export async function startFeed() {
  const feed = await host("/quarnel/news/main");
  const mirror = await host("/gh/quarnel/news@main");
  return {
    feed,
    mirror,
    endpoints: { newsFeed: feed.base, newsMirror: mirror.base },
    close: async () => {
      await feed.close();
      await mirror.close();
    },
  };
}
