// A line of text that may not fit: cut with an ellipsis, and whole in its tooltip while cut.
export function CutText({ text, className = "", testId }: { text: string; className?: string; testId?: string }) {
  return (
    <span className={`block min-w-0 truncate ${className}`} title={text} data-tip-overflow data-testid={testId}>
      {text}
    </span>
  );
}
