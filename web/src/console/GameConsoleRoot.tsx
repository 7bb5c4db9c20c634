// The console window's interface; its view arrives with the console screen.
export function GameConsoleRoot() {
  return <div className="flex h-full flex-col bg-[#050609] p-4 font-mono text-sm" data-testid="console-root" />;
}
