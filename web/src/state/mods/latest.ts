// One kind of request where only the newest answer counts: starting one aborts the one before
// (a fetch with the signal stops; a native call cannot, so its answer is dropped).
export interface Ticket {
  signal: AbortSignal;
  current(): boolean;
}

export class Latest {
  private controller: AbortController | null = null;
  private generation = 0;

  begin(): Ticket {
    this.controller?.abort();
    const controller = new AbortController();
    this.controller = controller;
    const generation = ++this.generation;
    return { signal: controller.signal, current: () => generation === this.generation };
  }

  cancel(): void {
    this.controller?.abort();
    this.controller = null;
    this.generation++;
  }
}
