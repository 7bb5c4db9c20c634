// The offline nickname's upkeep: the editor's text saved 700 ms after the last change, the save
// on leaving the accounts tab, the inline editor's end (with its toast), and the hidden sound.
// Only a name the game accepts is sent; a name an account already holds stays as it is.
import type { AccountsState } from "./accounts";
import type { Deps } from "./deps";
import type { Store } from "./store";

export const AUTOSAVE_DELAY_MS = 700;
export const HIDDEN_SOUND = `/launcher-assets/sounds/${encodeURIComponent("secret (shhh...).mp3")}`;
const HIDDEN_NAME = "neco arc";

// Underscores count as blanks: the game's names have no blank, and the hidden name has one.
const normalise = (nickname: string) => nickname.trim().toLowerCase().replace(/[\s_]+/g, " ");

// The game's names: 3 to 16 letters, digits or underscores.
export const GAME_NAME_MIN = 3;
export const GAME_NAME_MAX = 16;
export function isGameName(nickname: string): boolean {
  return nameProblem(nickname) === null;
}

// The name an account made without one gets: the interface's word for a player and its number,
// joined so that the game takes it; a word the game cannot hold (Cyrillic) gives way to "Player".
export function newAccountName(base: string, number: number): string {
  const name = `${base.trim()}${number}`;
  return isGameName(name) ? name : `Player${number}`;
}

// Why the game cannot use `nickname`: characters it may not hold (each once, in order), or a
// length outside 3..16; null when it can.
export type NameProblem = { kind: "chars"; chars: string[] } | { kind: "length" };
export function nameProblem(nickname: string): NameProblem | null {
  const chars = [...new Set([...nickname].filter((c) => !/[A-Za-z0-9_]/.test(c)))];
  if (chars.length > 0) return { kind: "chars", chars };
  return nickname.length < GAME_NAME_MIN || nickname.length > GAME_NAME_MAX ? { kind: "length" } : null;
}

// The characters of a problem as the user reads them: a blank is named, the others quoted.
export function charsText(chars: string[], text: (key: string, values?: Record<string, unknown>) => string): string {
  return chars.map((c) => (/\s/.test(c) ? text("app.accounts.nicknameSpace") : text("app.accounts.nicknameChar", { char: c }))).join(", ");
}
const isAuthorised = (s: AccountsState) => !!(s.identity.ely_username?.trim() || s.identity.mc_username?.trim());

export interface NicknameHooks {
  notify(kind: "success" | "error", message: string): void;
  text(key: string, values?: Record<string, unknown>): string;
  playSound(url: string, volume: number): void;
  // A saved name is the account's label: the view and the list are read again.
  reload(): Promise<void>;
  reloadList(): Promise<void>;
}

export class NicknameUpkeep {
  private timer: number | null = null;
  // The last nickname the native side has (loaded or sent), normalised, for the hidden sound.
  private savedNormalised = "";
  // The last nickname sent or loaded, so an edit that ends where it began but was autosaved on
  // the way is set back.
  private lastSent = "";

  constructor(
    private readonly deps: Deps,
    private readonly state: Store<AccountsState>,
    private readonly hooks: NicknameHooks,
  ) {}

  loaded(nickname: string): void {
    this.savedNormalised = normalise(nickname);
    this.lastSent = nickname.trim();
  }

  // The active account changed: the editor starts from its name, and an autosave waiting for the
  // previous account's text is dropped rather than written to the new one.
  accountChanged(): void {
    this.cancelTimer();
    this.state.update({ editedNickname: this.state.get().identity.nickname });
  }

  // Typing: the text shows at once and is saved once typing pauses.
  edit(text: string): void {
    const s = this.state.get();
    this.state.update({ editedNickname: text, identity: { ...s.identity, nickname: text } });
    this.cancelTimer();
    if (isAuthorised(s)) return;
    this.timer = this.deps.clock.setTimeout(() => {
      this.timer = null;
      const nickname = this.state.get().editedNickname.trim();
      if (isGameName(nickname) && !isAuthorised(this.state.get())) void this.background(nickname);
    }, AUTOSAVE_DELAY_MS);
  }

  // Escape: the view goes back to the name the edit began with, and nothing new is saved.
  cancel(previous: string): void {
    this.cancelTimer();
    this.settle(previous.trim());
    if (previous.trim() && this.lastSent !== previous.trim()) void this.background(previous.trim());
  }

  // Enter or leaving the field: the trimmed text becomes the nickname, saved with a toast when
  // it differs from the name the edit began with.
  async commit(text: string, previous: string): Promise<void> {
    this.cancelTimer();
    const nickname = text.trim();
    this.settle(nickname);
    if (nickname === previous.trim()) {
      if (nickname && this.lastSent !== nickname) await this.background(nickname);
      return;
    }
    const problem = nameProblem(nickname);
    if (problem) {
      // Refused, saying why: the view goes back to the name the account holds.
      this.settle(previous.trim());
      if (previous.trim() && this.lastSent !== previous.trim()) await this.background(previous.trim());
      this.hooks.notify("error", this.refusal(problem));
      return;
    }
    try {
      await this.save(nickname);
      this.hooks.notify("success", this.hooks.text("app.accounts.toast.nicknameSaved"));
    } catch {
      this.hooks.notify("error", this.hooks.text("app.accounts.toast.nicknameSaveFailed"));
      return;
    }
    await this.hooks.reload();
  }

  // Leaving the accounts tab keeps what the tab shows (the editor's text is the identity's).
  async leaveTab(): Promise<void> {
    this.cancelTimer();
    const nickname = this.state.get().identity.nickname.trim();
    if (!nickname) return;
    if (this.sendable(nickname)) await this.background(nickname);
    else this.settle(this.lastSent);
  }

  // A name that may go to the native side: one the game accepts, or the one it already has.
  sendable(nickname: string): boolean {
    return isGameName(nickname.trim()) || nickname.trim() === this.lastSent;
  }

  dispose(): void {
    this.cancelTimer();
  }

  private refusal(problem: NameProblem): string {
    if (problem.kind === "length") return this.hooks.text("app.accounts.toast.nicknameLength");
    return this.hooks.text("app.accounts.toast.nicknameBadChars", { chars: charsText(problem.chars, (key, values) => this.hooks.text(key, values)) });
  }

  private settle(nickname: string): void {
    const s = this.state.get();
    this.state.update({ editedNickname: nickname, identity: { ...s.identity, nickname } });
  }

  private async background(nickname: string): Promise<void> {
    try {
      await this.save(nickname);
    } catch (error) {
      this.deps.log("Не удалось сохранить никнейм:", error);
      return;
    }
    // Only the list: the editor may have gone on meanwhile, and the view is its text.
    await this.hooks.reloadList();
  }

  private async save(nickname: string): Promise<void> {
    this.lastSent = nickname.trim();
    await this.deps.call("set_profile", { nickname });
    const normalised = normalise(nickname);
    if (normalised === HIDDEN_NAME && this.savedNormalised !== HIDDEN_NAME) this.hooks.playSound(HIDDEN_SOUND, 0.05);
    this.savedNormalised = normalised;
  }

  private cancelTimer(): void {
    if (this.timer !== null) this.deps.clock.clearTimeout(this.timer);
    this.timer = null;
  }
}
