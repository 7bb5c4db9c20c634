// What a social screen shows while signed out: why, and the way to the accounts tab.
import type { ReactNode } from "react";
import { useLauncher, useT } from "../../shell/launcher-context";
import { Button } from "../Button";
import { EmptyState } from "../EmptyState";

export function SignInGate({ icon, title, body, testId }: { icon: ReactNode; title: string; body: string; testId: string }) {
  const launcher = useLauncher();
  const t = useT();
  return (
    <div data-testid={testId}>
      <EmptyState
        icon={icon}
        title={title}
        description={body}
        action={
          <Button variant="primary" onClick={() => launcher.setTab("accounts")}>
            {t("common.goToAccounts")}
          </Button>
        }
      />
    </div>
  );
}
