// A screen's view of the platform sign-in: re-read on the auth-changed signal and on storage
// notifications, told apart as signed out, or signed in with a token that is new or the same.
import { onAuthChange } from "../../api/auth-watch";
import type { Online } from "../../api/online";
import type { Deps, Unlisten } from "../deps";

export interface TokenWatchHandlers {
  signedOut(): void;
  signedIn(token: string, changed: boolean): void;
}

export class TokenWatch {
  // The token last read; null while signed out or before the stored tokens were read.
  token: string | null = null;

  constructor(
    private readonly online: Online,
    private readonly handlers: TokenWatchHandlers,
  ) {}

  mount(page: Deps["page"]): Unlisten {
    const off = onAuthChange(page, () => this.read());
    this.read();
    return off;
  }

  private read(): void {
    const tokens = this.online.tokens;
    if (!tokens.loaded()) return;
    const token = tokens.access();
    const changed = token !== this.token;
    this.token = token;
    if (token) this.handlers.signedIn(token, changed);
    else this.handlers.signedOut();
  }
}
