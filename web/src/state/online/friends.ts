// The friends screen's state: friends with live presence, incoming requests, friends' rooms,
// the list's search and filter, and the actions on them.
import { timestamp } from "../../api/fields";
import { tokenSubject } from "../../api/jwt";
import type { WireMessage } from "../../api/messages";
import type { Online } from "../../api/online";
import { fetchFriendsPresence } from "../../api/presence";
import type { Presence } from "../../api/presence-records";
import { visibleTo, type Room } from "../../api/room-records";
import { fetchFriendsRooms, joinRoom } from "../../api/rooms";
import { acceptRequest, listFriends, listIncomingRequests, rejectRequest, removeFriend, sendFriendRequest, type Friend, type IncomingRequest } from "../../api/social";
import { WS_EVENT } from "../../api/socket";
import { API_NICKNAME_KEY } from "../../api/tokens";
import type { Deps, Unlisten } from "../deps";
import type { NotificationKind } from "../notifications";
import { SecondsClock } from "../seconds-clock";
import { Store } from "../store";
import { busyAction } from "./busy";
import { onlineFailure, type OnlineFailure } from "./online-failure";
import { Reloads } from "./reloads";
import { TokenWatch } from "./token-watch";
import { withWaitNotice } from "./wait-notice";

export type FriendsFilter = "all" | "online" | "offline";

export interface FriendsState {
  // "unknown" until the stored tokens have been read.
  auth: "unknown" | "signed-out" | "signed-in";
  myId: string;
  myNickname: string;
  friends: Friend[];
  requests: IncomingRequest[];
  presence: Record<string, Presence>;
  rooms: Room[];
  // Whether the last presence load answered: a friend without a presence record is offline then,
  // unknown otherwise.
  presenceKnown: boolean;
  loading: boolean;
  // A load that runs long says so and can be stopped.
  waiting: boolean;
  // Why the last load left some list as it was (null when everything loaded).
  failure: OnlineFailure | null;
  search: string;
  filter: FriendsFilter;
  nickname: string;
  // The buttons whose action runs.
  busy: string[];
}

export interface FriendsHooks {
  notify(kind: NotificationKind, key: string, values?: Record<string, unknown>): void;
  notifyFailure(failure: OnlineFailure): void;
  openRooms(): void;
}

const ROOM_MESSAGES = ["room_created", "room_updated", "room_closed", "room_member_joined", "room_member_left", "room_invite"];
const FRIENDSHIP_MESSAGES = ["friend_request_created", "friend_request_accepted", "friend_removed"];

const EMPTY_LISTS = { friends: [], requests: [], presence: {}, rooms: [], presenceKnown: false, failure: null, waiting: false } satisfies Partial<FriendsState>;

const compareNames = (a: string, b: string) => a.localeCompare(b, undefined, { sensitivity: "base" });

export class FriendsStore {
  readonly state: Store<FriendsState>;
  // The screen's clock for the "last seen" texts, apart from the state so that a tick renders
  // only the texts that read it.
  readonly now: SecondsClock;
  private readonly watch: TokenWatch;
  private readonly everything = new Reloads((current, signal) => this.loadEverything(current, signal));
  private readonly roomsOnly = new Reloads((current) => this.loadRooms(current));
  private readonly requestsOnly = new Reloads((current) => this.loadRequests(current));

  constructor(
    private readonly online: Online,
    private readonly deps: Pick<Deps, "clock" | "page" | "storage">,
    private readonly hooks: FriendsHooks,
  ) {
    this.state = new Store<FriendsState>({
      auth: "unknown",
      myId: "",
      myNickname: "",
      ...EMPTY_LISTS,
      loading: false,
      search: "",
      filter: "all",
      nickname: "",
      busy: [],
    });
    this.now = new SecondsClock(deps.clock);
    this.watch = new TokenWatch(online, {
      signedOut: () => {
        this.cancelLoads();
        this.state.update({ auth: "signed-out", myId: "", myNickname: this.storedNickname(), ...EMPTY_LISTS, loading: false });
      },
      signedIn: (token, changed) => {
        this.state.update({ auth: "signed-in", myId: tokenSubject(token), myNickname: this.storedNickname() });
        if (changed) void this.reload();
      },
    });
  }

  private get token(): string | null {
    return this.watch.token;
  }

  private storedNickname(): string {
    return this.deps.storage.get(API_NICKNAME_KEY) ?? "";
  }

  mount(): Unlisten {
    const offAuth = this.watch.mount(this.deps.page);
    const offSocket = this.deps.page.listen(WS_EVENT, (detail) => this.received(detail as WireMessage));
    const offVisible = this.deps.page.onVisible(() => this.now.resume());
    this.now.setAllowed(true);
    return () => {
      offAuth();
      offSocket();
      offVisible();
      this.now.setAllowed(false);
      this.cancelLoads();
    };
  }

  private cancelLoads(): void {
    this.everything.cancel();
    this.roomsOnly.cancel();
    this.requestsOnly.cancel();
  }

  reload(): Promise<void> {
    return this.everything.now();
  }

  // The user stops waiting for a load: the lists stay as they were.
  stopLoading(): void {
    this.everything.stop();
  }

  private received(message: WireMessage): void {
    if (this.state.get().auth !== "signed-in" || !message) return;
    const payload = message.payload ?? {};
    const userId = typeof payload.user_id === "string" ? payload.user_id : null;
    if (message.type === "user_online" && userId) {
      this.patchPresence(userId, (old) => ({ ...old, online: true }));
    } else if (message.type === "user_offline" && userId) {
      const lastSeen = timestamp(payload, "last_seen");
      this.patchPresence(userId, (old) => ({ ...old, online: false, last_seen: lastSeen ?? old.last_seen }));
    } else if (message.type === "presence_updated") {
      const presence = payload.presence as Presence | undefined;
      if (presence?.user_id) this.state.update({ presence: { ...this.state.get().presence, [presence.user_id]: presence } });
    } else if (FRIENDSHIP_MESSAGES.includes(message.type)) {
      this.everything.coalesced();
    } else if (ROOM_MESSAGES.includes(message.type)) {
      this.roomsOnly.coalesced();
    }
  }

  private patchPresence(userId: string, change: (old: Presence) => Presence): void {
    const all = this.state.get().presence;
    const old = all[userId] ?? { user_id: userId, online: false, last_seen: null, activity: null };
    this.state.update({ presence: { ...all, [userId]: change(old) } });
  }

  // An answer that arrives after a newer load, a sign-out or another user's sign-in is dropped.
  private guard(current: () => boolean): () => boolean {
    const token = this.token;
    return () => current() && this.token === token && token !== null;
  }

  // A list that does not load keeps what was known of it and says why; presence that does not
  // load keeps the last known states, and friends without one read as unknown, never offline.
  private async loadEverything(current: () => boolean, signal: AbortSignal): Promise<void> {
    const valid = this.guard(current);
    if (!this.token) return;
    this.state.update({ loading: true });
    const api = this.online.api;
    const [friends, requests, presence, rooms] = await withWaitNotice(
      this.deps.clock,
      Promise.allSettled([listFriends(api, signal), listIncomingRequests(api, signal), fetchFriendsPresence(api, signal), fetchFriendsRooms(api, signal)]),
      (waiting) => valid() && this.state.update({ waiting }),
    );
    if (!valid()) return;
    const failed = [friends, requests, rooms].find((r) => r.status === "rejected") as PromiseRejectedResult | undefined;
    const s = this.state.get();
    let known = { presence: s.presence, presenceKnown: false };
    if (presence.status === "fulfilled") {
      const byUser: Record<string, Presence> = {};
      for (const p of presence.value) byUser[p.user_id] = p;
      known = { presence: byUser, presenceKnown: true };
    }
    this.state.update({
      loading: false,
      failure: failed ? onlineFailure(failed.reason) : null,
      friends: friends.status === "fulfilled" ? friends.value : s.friends,
      requests: requests.status === "fulfilled" ? requests.value : s.requests,
      rooms: rooms.status === "fulfilled" ? rooms.value : s.rooms,
      ...known,
    });
  }

  private async loadRooms(current: () => boolean): Promise<void> {
    const valid = this.guard(current);
    try {
      const rooms = await fetchFriendsRooms(this.online.api);
      if (valid()) this.state.update({ rooms });
    } catch {
      // Reloads after socket messages fail silently.
    }
  }

  private async loadRequests(current: () => boolean): Promise<void> {
    const valid = this.guard(current);
    try {
      const requests = await listIncomingRequests(this.online.api);
      if (valid()) this.state.update({ requests });
    } catch (error) {
      if (valid()) this.hooks.notifyFailure(onlineFailure(error));
    }
  }

  setSearch = (search: string) => this.state.update({ search });
  setFilter = (filter: FriendsFilter) => this.state.update({ filter });
  setNickname = (nickname: string) => this.state.update({ nickname });

  private action(busy: string, run: () => Promise<void>): Promise<void> {
    return busyAction(this.state, busy, run, (failure) => this.hooks.notifyFailure(failure));
  }

  add(): Promise<void> {
    const s = this.state.get();
    if (s.auth !== "signed-in") {
      this.hooks.notify("warning", "friends.toast.signInFirst");
      return Promise.resolve();
    }
    const nickname = s.nickname.trim();
    if (!nickname) return Promise.resolve();
    if (nickname === this.storedNickname().trim()) {
      this.hooks.notify("warning", "friends.toast.cannotAddSelf");
      return Promise.resolve();
    }
    return this.action("add", async () => {
      const { alreadyExists } = await sendFriendRequest(this.online.api, nickname);
      if (alreadyExists) this.hooks.notify("info", "friends.toast.requestExists");
      else this.hooks.notify("success", "friends.toast.requestSent");
      this.state.update({ nickname: "" });
    });
  }

  accept(request: IncomingRequest): Promise<void> {
    return this.action(`accept:${request.request_id}`, async () => {
      await acceptRequest(this.online.api, request.request_id);
      this.hooks.notify("success", "friends.toast.requestAccepted");
      void this.reload();
    });
  }

  reject(request: IncomingRequest): Promise<void> {
    return this.action(`reject:${request.request_id}`, async () => {
      await rejectRequest(this.online.api, request.request_id);
      this.hooks.notify("info", "friends.toast.requestRejected");
      void this.requestsOnly.now();
    });
  }

  // Called after the user confirmed.
  remove(friend: Friend): Promise<void> {
    return this.action(`remove:${friend.user_id}`, async () => {
      await removeFriend(this.online.api, friend.user_id);
      this.hooks.notify("info", "friends.toast.removed");
      void this.reload();
    });
  }

  refresh(): Promise<void> {
    return this.action("refresh", () => this.reload());
  }

  join(room: Room): Promise<void> {
    return this.action(`join:${room.id}`, async () => {
      await joinRoom(this.online.api, room.id);
      this.hooks.notify("success", "rooms.toast.joined");
      this.hooks.openRooms();
    });
  }
}

export interface FriendRow {
  friend: Friend;
  presence: Presence | undefined;
  online: boolean;
  // False when presence did not load and nothing is known of this friend's.
  known: boolean;
  room: Room | undefined;
}

export interface FriendsView {
  visibleRooms: Room[];
  rows: FriendRow[];
  online: FriendRow[];
  offline: FriendRow[];
  unknown: FriendRow[];
  counts: Record<FriendsFilter, number>;
  onlineTotal: number;
  // Friends whose presence is not known (it did not load), search and filter aside.
  unknownTotal: number;
}

// What the list shows: search and filter applied, online friends first, then by nickname.
export function friendsView(s: FriendsState): FriendsView {
  const visibleRooms = s.rooms.filter((r) => visibleTo(r, s.myId));
  const roomOf = new Map<string, Room>();
  for (const room of visibleRooms) {
    if (!roomOf.has(room.owner_user_id)) roomOf.set(room.owner_user_id, room);
    for (const m of room.members ?? []) if (!roomOf.has(m.user_id)) roomOf.set(m.user_id, room);
  }
  const all: FriendRow[] = s.friends.map((friend) => {
    const presence = s.presence[friend.user_id];
    return { friend, presence, online: presence?.online === true, known: presence !== undefined || s.presenceKnown, room: roomOf.get(friend.user_id) };
  });
  const offline = (r: FriendRow) => r.known && !r.online;
  const query = s.search.trim().toLowerCase();
  const searched = all.filter((r) => !query || (r.friend.nickname ?? "").toLowerCase().includes(query));
  const counts = { all: searched.length, online: searched.filter((r) => r.online).length, offline: searched.filter(offline).length };
  const rows = searched
    .filter((r) => s.filter === "all" || (s.filter === "online" ? r.online : offline(r)))
    .sort((a, b) => Number(b.online) - Number(a.online) || compareNames(a.friend.nickname ?? "", b.friend.nickname ?? ""));
  return {
    visibleRooms,
    rows,
    online: rows.filter((r) => r.online),
    offline: rows.filter(offline),
    unknown: rows.filter((r) => !r.known),
    counts,
    onlineTotal: all.filter((r) => r.online).length,
    unknownTotal: all.filter((r) => !r.known).length,
  };
}

// A friends' room's name: its trimmed name, else the owner's nickname, else a short owner id.
export function roomTitle(room: Room, friends: Friend[]): string {
  const name = room.name?.trim();
  if (name) return name;
  const owner = friends.find((f) => f.user_id === room.owner_user_id)?.nickname ?? room.members?.find((m) => m.user_id === room.owner_user_id)?.nickname;
  return owner || room.owner_user_id.slice(0, 8);
}

export function roomOwnerNickname(room: Room, friends: Friend[]): string {
  return friends.find((f) => f.user_id === room.owner_user_id)?.nickname ?? room.members?.find((m) => m.user_id === room.owner_user_id)?.nickname ?? room.owner_user_id.slice(0, 8);
}
