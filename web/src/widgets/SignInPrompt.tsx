// What a screen shows while its content needs a sign-in: the account picture, why, and the one
// way on, whose label and action the caller gives.
import type { ReactNode } from "react";
import { Button } from "./Button";
import { EmptyState } from "./EmptyState";

export interface SignInPromptProps {
  title: ReactNode;
  description?: ReactNode;
  buttonLabel: ReactNode;
  onSignIn(): void;
  // In place of the account picture.
  icon?: ReactNode;
  testId?: string;
}

export function SignInPrompt({ title, description, buttonLabel, onSignIn, icon, testId }: SignInPromptProps) {
  return (
    <div data-testid={testId}>
      <EmptyState
        icon={icon ?? <img src="/launcher-assets/account.png" alt="" className="h-8 w-8" draggable={false} />}
        title={title}
        description={description}
        action={
          <Button variant="primary" onClick={onSignIn} data-testid="sign-in-prompt-action">
            {buttonLabel}
          </Button>
        }
      />
    </div>
  );
}
