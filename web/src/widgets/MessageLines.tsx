// A message with its reason beneath it in smaller type: how a failure is told, the page's own
// words first and what the native side or the service said under them, as it came.
export function MessageLines({ message, detail, className = "", testId }: { message: string; detail?: string; className?: string; testId?: string }) {
  return (
    <span className={`flex min-w-0 flex-col gap-0.5 ${className}`} data-testid={testId}>
      <span className="whitespace-pre-line break-words">{message}</span>
      {detail && (
        <span className="whitespace-pre-line break-words text-xs font-normal opacity-80" data-testid="message-detail">
          {detail}
        </span>
      )}
    </span>
  );
}
