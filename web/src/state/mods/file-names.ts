// The file names of every version of each project seen, for the installed-state check, kept while
// the screen lives so that paging back and forth asks no project twice. A project is asked once
// however many checks want it meanwhile: they share the one answer. Bounded by the names' length,
// the least recently used project going first; each project's names are kept as one text.
export const FILE_NAME_CHARS = 2_000_000;

export type NamesOf = (key: string) => Promise<readonly string[]>;

export class FileNameIndex {
  private readonly known = new Map<string, string>();
  private readonly asking = new Map<string, Promise<string | null>>();
  private chars = 0;

  get size(): number {
    return this.known.size;
  }

  has(key: string): boolean {
    return this.known.has(key);
  }

  // Whether any of the project's known file names is one of `names`; undefined when its names are
  // not known.
  matches(key: string, names: ReadonlySet<string>): boolean | undefined {
    const joined = this.known.get(key);
    if (joined === undefined) return undefined;
    this.keep(key, joined);
    for (const name of names) if (joined.includes(`\n${name}\n`)) return true;
    return false;
  }

  remember(key: string, names: readonly string[]): void {
    this.keep(key, `\n${names.join("\n")}\n`);
    for (const oldest of this.known.keys()) {
      if (this.chars <= FILE_NAME_CHARS || oldest === key) break;
      this.forget(oldest);
    }
  }

  // The project's names asked for once: a check that wants a project already being asked waits
  // for that answer. A failure leaves the project unknown (null), to be asked again later.
  ask(key: string, namesOf: NamesOf): Promise<string | null> {
    const known = this.known.get(key);
    if (known !== undefined) return Promise.resolve(known);
    let answer = this.asking.get(key);
    if (!answer) {
      answer = namesOf(key).then(
        (names) => {
          this.remember(key, names);
          return this.known.get(key) ?? null;
        },
        () => null,
      );
      answer.finally(() => this.asking.delete(key));
      this.asking.set(key, answer);
    }
    return answer;
  }

  private keep(key: string, joined: string): void {
    this.forget(key);
    this.known.set(key, joined);
    this.chars += joined.length;
  }

  private forget(key: string): void {
    const joined = this.known.get(key);
    if (joined === undefined) return;
    this.known.delete(key);
    this.chars -= joined.length;
  }
}
