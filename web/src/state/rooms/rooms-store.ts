// The rooms screen's state: own and friends' rooms, the selected room with its session, the
// actions on rooms, and the links and tunnel of the selected room; what it reports to the root.
import type { LaunchContext, RoomContext } from "../../api/activity";
import { tokenSubject } from "../../api/jwt";
import type { WireMessage } from "../../api/messages";
import type { Online } from "../../api/online";
import { IceConfigSource } from "../../api/p2p/ice-config";
import { LinkManager, type LinkView } from "../../api/p2p/link-manager";
import type { PeerFactory } from "../../api/p2p/peer-connection";
import type { Room, RoomSession } from "../../api/room-records";
import { closeRoom, createRoom, fetchFriendsRooms, fetchOwnRooms, fetchRoom, fetchRoomSession, inviteToRoom, joinRoom, leaveOnPageHide, leaveRoom, updateRoom } from "../../api/rooms";
import { listFriends, sendFriendRequest, type Friend } from "../../api/social";
import { WS_EVENT } from "../../api/socket";
import { API_NICKNAME_KEY } from "../../api/tokens";
import type { Loader } from "../../bridge/records";
import type { Deps, Unlisten } from "../deps";
import type { NotificationKind, NotificationOptions } from "../notifications";
import { busyAction } from "../online/busy";
import { onlineFailure, type OnlineFailure } from "../online/online-failure";
import { Reloads } from "../online/reloads";
import { TokenWatch } from "../online/token-watch";
import { withWaitNotice } from "../online/wait-notice";
import type { ServerLaunchOptions } from "../play/launch";
import { SecondsClock } from "../seconds-clock";
import { Store } from "../store";
import { isRoomLoader } from "./room-texts";
import { Tunnel, TUNNEL_IDLE, type TunnelState } from "./tunnel";
import { VersionChoice } from "./version-choice";

export const ROOM_RELOAD_MS = 30_000;
// How long the links of a room may try without one opening before the room view stops saying
// "connecting" and says what may keep them (a relay link's own timeout twice over).
export const LINK_PATIENCE_MS = 45_000;
const ROOM_MESSAGES = ["room_created", "room_updated", "room_closed", "room_member_joined", "room_member_left", "room_invite"];

export interface RoomsState {
  auth: "unknown" | "signed-out" | "signed-in";
  myId: string;
  myNickname: string;
  own: Room[];
  friendsRooms: Room[];
  friends: Friend[];
  loading: boolean;
  // A load that runs long says so and can be stopped.
  waiting: boolean;
  // Why the last load left a list as it was (null when the lists loaded).
  failure: OnlineFailure | null;
  selectedId: string | null;
  selected: Room | null;
  session: RoomSession | null;
  lanIp: string | null;
  busy: string[];
  joinOpen: boolean;
  joinText: string;
  joinPassword: string;
  inviteNickname: string;
}

export interface RoomsHooks {
  notify(kind: NotificationKind, key: string, values?: Record<string, unknown>, options?: NotificationOptions): void;
  notifyText(kind: NotificationKind, message: string, options?: NotificationOptions): void;
  notifyFailure(failure: OnlineFailure): void;
  t(key: string, values?: Record<string, unknown>): string;
  launchToServer(address: string, options: ServerLaunchOptions): Promise<void>;
  roomContext(context: RoomContext | null): void;
  roomLaunchContext(context: LaunchContext | null): void;
  launchContext(context: LaunchContext): void;
  applyGameSettings(loader: Loader, gameVersion: string): void;
  accountKind(): string;
  gameRunning(): boolean;
  copy(text: string): Promise<boolean>;
}

export type RoomsDeps = Pick<Deps, "call" | "events" | "clock" | "page" | "storage" | "log">;

const EMPTY = { own: [], friendsRooms: [], friends: [], selectedId: null, selected: null, session: null, failure: null, waiting: false } satisfies Partial<RoomsState>;

// Why the open room went from the lists, as its socket messages told: the host closed it, or
// this user was taken out of it.
type RoomGone = "closed" | "removed";
const GONE_TOASTS: Record<RoomGone | "unknown", string> = { closed: "rooms.toast.hostClosed", removed: "rooms.toast.removedFromRoom", unknown: "rooms.toast.roomGone" };

export function isOwner(room: Room | null, myId: string): boolean {
  return room !== null && room.owner_user_id === myId;
}

export class RoomsStore {
  readonly state: Store<RoomsState>;
  // The screen's clock for the session times, apart from the state so that a tick renders only
  // the texts that read it.
  readonly now: SecondsClock;
  readonly links: LinkManager | null;
  readonly linkView: Store<LinkView>;
  // The links tried for LINK_PATIENCE_MS without one opening.
  readonly linkGaveUp = new Store<boolean>(false);
  private patienceTimer: number | null = null;
  readonly tunnel: Tunnel | null;
  // The tunnel's state, idle for ever without a peer connection.
  readonly tunnelState: Store<TunnelState>;
  readonly createForm = new Store({ open: false, name: "", visibility: "public" as "public" | "private", password: "" });
  readonly createVersions: VersionChoice;
  readonly gameVersions: VersionChoice;
  private readonly watch: TokenWatch;
  private readonly lists = new Reloads((current, signal) => this.loadLists(current, signal));
  private gone: { roomId: string; why: RoomGone } | null = null;
  private readonly roomReloads = new Reloads((current) => this.loadRoom(current));
  private readonly ice: IceConfigSource;
  private roomTimer: number | null = null;
  // The one immediate reload of a room that counts members it does not list, per selection or update.
  private eagerDone = false;
  private applied = new Set<string>();
  private lastContext = "null";
  private lastLaunch = "null";
  private shareStart: string | null = null;

  constructor(
    private readonly online: Online,
    private readonly deps: RoomsDeps,
    private readonly hooks: RoomsHooks,
    peers: PeerFactory | null,
  ) {
    this.state = new Store<RoomsState>({
      auth: "unknown",
      myId: "",
      myNickname: "",
      ...EMPTY,
      loading: false,
      lanIp: null,
      busy: [],
      joinOpen: false,
      joinText: "",
      joinPassword: "",
      inviteNickname: "",
    });
    this.now = new SecondsClock(deps.clock);
    this.createVersions = new VersionChoice(deps.call, (message) => hooks.notifyText("error", message));
    this.gameVersions = new VersionChoice(deps.call);
    this.ice = new IceConfigSource(online.api, { now: () => deps.clock.now(), log: deps.log });
    this.links = peers
      ? new LinkManager(
          {
            socket: online.socket,
            listen: (handler) => deps.page.listen(WS_EVENT, (detail) => handler(detail as WireMessage)),
            clock: deps.clock,
            log: deps.log,
            ice: this.ice,
            create: peers,
            socketStatus: online.socket.currentStatus,
          },
          {
            tunnelOpen: (peer) => this.tunnel?.tunnelOpen(peer),
            reset: () => this.tunnel?.reset(),
            peerGone: (peer) => this.tunnel?.peerGone(peer),
            channelOpen: (peer, connection) => this.tunnel?.channelOpened(peer, connection),
          },
        )
      : null;
    this.linkView = new Store<LinkView>(this.links?.get() ?? { aggregate: { status: "idle", connectionType: null, peerUserId: "", channelOpen: false }, states: {}, expected: [], connected: [], offline: [] });
    this.tunnel = this.links
      ? new Tunnel(this.links, { call: deps.call, events: deps.events, timers: deps.clock, log: deps.log }, {
          room: () => this.state.get().selected,
          myId: () => this.state.get().myId,
          accountKind: hooks.accountKind,
          gameRunning: hooks.gameRunning,
          sessionStart: () => this.sessionStart(),
          copy: hooks.copy,
          launchToServer: hooks.launchToServer,
          setLaunchContext: hooks.launchContext,
          notify: (kind, key, values) => hooks.notify(kind, key, values),
          notifyText: (kind, message) => hooks.notifyText(kind, message),
          t: hooks.t,
        })
      : null;
    this.tunnelState = this.tunnel?.state ?? new Store<TunnelState>({ ...TUNNEL_IDLE });
    this.watch = new TokenWatch(online, {
      signedOut: () => {
        this.cancelLoads();
        this.state.update({ auth: "signed-out", myId: "", myNickname: this.storedNickname(), ...EMPTY, loading: false });
        this.selectionChanged();
      },
      signedIn: (token, changed) => {
        const myId = tokenSubject(token) ?? "";
        if (changed) {
          this.cancelLoads();
          // Another user: nothing of the previous one's rooms stays.
          if (myId !== this.state.get().myId) this.state.update({ ...EMPTY });
        }
        this.state.update({ auth: "signed-in", myId, myNickname: this.storedNickname() });
        if (changed) {
          this.selectionChanged();
          void this.reload();
        }
      },
    });
  }

  get peerAvailable(): boolean {
    return this.links !== null;
  }

  private storedNickname(): string {
    return this.deps.storage.get(API_NICKNAME_KEY) ?? "";
  }

  private get token(): string | null {
    return this.watch.token;
  }

  mount(): Unlisten {
    const offs: Unlisten[] = [
      this.watch.mount(this.deps.page),
      this.deps.page.listen(WS_EVENT, (detail) => this.received(detail as WireMessage)),
      this.deps.page.onPageHide(() => this.pageHidden()),
      this.deps.page.onVisible(() => this.now.resume()),
      this.online.socket.status.subscribe(() => this.links?.socketChanged()),
    ];
    if (this.links) offs.push(this.links.subscribe(() => this.linksChanged()));
    if (this.tunnel) offs.push(this.tunnel.state.subscribe(() => this.report()));
    return () => {
      for (const off of offs) off();
      this.now.setAllowed(false);
      this.stopRoomTimer();
      this.restartPatience(false);
      this.cancelLoads();
      this.links?.dispose();
      this.tunnel?.reset();
      this.hooks.roomContext(null);
      this.hooks.roomLaunchContext(null);
    };
  }

  // The screen clock runs while the tab is shown, the page visible and a text reads it.
  setActive(active: boolean): void {
    this.now.setAllowed(active);
  }

  private cancelLoads(): void {
    this.lists.cancel();
    this.roomReloads.cancel();
  }

  // An answer that arrives after a newer load, a sign-out or another user's sign-in is dropped.
  private guard(current: () => boolean): () => boolean {
    const token = this.token;
    const myId = this.state.get().myId;
    return () => current() && token !== null && this.token === token && this.state.get().myId === myId;
  }

  reload(): Promise<void> {
    return this.lists.now();
  }

  // A list that does not load keeps what was known of it and says why.
  private async loadLists(current: () => boolean, signal: AbortSignal): Promise<void> {
    const valid = this.guard(current);
    if (!this.token) return;
    this.state.update({ loading: true });
    const api = this.online.api;
    const [own, friendsRooms, friends] = await withWaitNotice(
      this.deps.clock,
      Promise.allSettled([fetchOwnRooms(api, signal), fetchFriendsRooms(api, signal), listFriends(api, signal)]),
      (waiting) => valid() && this.state.update({ waiting }),
    );
    if (!valid()) return;
    const failed = [own, friendsRooms].find((r) => r.status === "rejected") as PromiseRejectedResult | undefined;
    const s = this.state.get();
    const ownRooms = own.status === "fulfilled" ? own.value : s.own;
    const still = s.selectedId ? ownRooms.find((r) => r.id === s.selectedId) : undefined;
    this.state.update({
      loading: false,
      failure: failed ? onlineFailure(failed.reason) : null,
      own: ownRooms,
      friendsRooms: friendsRooms.status === "fulfilled" ? friendsRooms.value : s.friendsRooms,
      friends: friends.status === "fulfilled" ? friends.value : s.friends,
      ...(s.selectedId && !still ? { selectedId: null, selected: null, session: null } : still ? { selected: this.merged(s.selected, still) } : {}),
    });
    if (s.selectedId && !still) {
      this.toldGone(s.selectedId, isOwner(s.selected, s.myId));
      this.selectionChanged();
    } else if (still) this.roomChanged();
  }

  // A guest whose open room went is told why, not just sent back to the lists.
  private toldGone(roomId: string, owner: boolean): void {
    const why = this.gone?.roomId === roomId ? this.gone.why : "unknown";
    this.gone = null;
    if (!owner) this.hooks.notify("info", GONE_TOASTS[why]);
  }

  // The user stops waiting for the lists: they stay as they were.
  stopLoading(): void {
    this.lists.stop();
  }

  // A list entry keeps the members a fuller record of the same room knew.
  private merged(known: Room | null, listed: Room): Room {
    return known && known.id === listed.id && !listed.members && known.members ? { ...listed, members: known.members } : listed;
  }

  private async loadRoom(current: () => boolean): Promise<void> {
    const id = this.state.get().selectedId;
    if (!id) return;
    const valid = this.guard(() => current() && this.state.get().selectedId === id);
    const api = this.online.api;
    const [room, session] = await Promise.allSettled([fetchRoom(api, id), fetchRoomSession(api, id)]);
    if (!valid()) return;
    if (session.status === "fulfilled") this.state.update({ session: session.value });
    if (room.status === "fulfilled" && room.value) this.replaceRoom(room.value);
    const selected = this.state.get().selected;
    if (selected && !this.eagerDone && selected.member_count >= 2 && (selected.members?.length ?? 0) < 2) {
      this.eagerDone = true;
      this.roomReloads.coalesced();
    }
  }

  private replaceRoom(room: Room): void {
    const s = this.state.get();
    const swap = (list: Room[]) => list.map((r) => (r.id === room.id ? room : r));
    this.state.update({ own: swap(s.own), friendsRooms: swap(s.friendsRooms), ...(s.selectedId === room.id ? { selected: room } : {}) });
    if (s.selectedId === room.id) this.roomChanged();
  }

  private received(message: WireMessage): void {
    if (this.state.get().auth !== "signed-in" || !message || !ROOM_MESSAGES.includes(message.type)) return;
    const s = this.state.get();
    const payload = message.payload ?? {};
    if (s.selectedId && payload.room_id === s.selectedId) {
      if (message.type === "room_closed") this.gone = { roomId: s.selectedId, why: "closed" };
      else if (message.type === "room_member_left" && payload.user_id === s.myId) this.gone = { roomId: s.selectedId, why: "removed" };
    }
    this.lists.coalesced();
    if (this.state.get().selectedId) {
      this.eagerDone = false;
      this.roomReloads.coalesced();
    }
  }

  // Opens the room view; `room` may be fresher than the list entry.
  select(room: Room): void {
    const s = this.state.get();
    if (s.selectedId === room.id) {
      this.replaceRoom(room);
      return;
    }
    this.state.update({ selectedId: room.id, selected: room, session: null });
    this.eagerDone = false;
    this.selectionChanged();
    void this.roomReloads.now();
    void this.deps.call("get_local_lan_ip").then(
      (lanIp) => this.state.get().selectedId === room.id && this.state.update({ lanIp: lanIp ?? null }),
      () => {},
    );
  }

  back(): void {
    if (!this.state.get().selectedId) return;
    this.state.update({ selectedId: null, selected: null, session: null });
    this.selectionChanged();
  }

  private selectionChanged(): void {
    this.stopRoomTimer();
    const s = this.state.get();
    this.tunnel?.reset();
    if (s.selected) {
      const tickRoom = () => {
        this.roomTimer = this.deps.clock.setTimeout(() => {
          this.roomReloads.coalesced();
          tickRoom();
        }, ROOM_RELOAD_MS);
      };
      tickRoom();
      const owner = isOwner(s.selected, s.myId);
      if (owner) void this.gameVersions.load((isRoomLoader(s.selected.loader) ? s.selected.loader : "vanilla"), s.selected.game_version?.trim() || null);
    }
    this.roomChanged();
  }

  private stopRoomTimer(): void {
    if (this.roomTimer !== null) this.deps.clock.clearTimeout(this.roomTimer);
    this.roomTimer = null;
  }

  // The selected room's record changed: links follow it, the root hears of it.
  private roomChanged(): void {
    const s = this.state.get();
    this.links?.update(s.auth === "signed-in" ? s.selected : null, s.myId);
    if (s.selected) this.applyOnce(s.selected);
    this.report();
  }

  private linksChanged(): void {
    if (!this.links) return;
    const view = this.links.get();
    this.linkView.set(view);
    if (view.expected.length === 0 || view.connected.length > 0) this.restartPatience(false);
    else if (this.patienceTimer === null && !this.linkGaveUp.get()) this.restartPatience(true);
  }

  private restartPatience(wait: boolean): void {
    if (this.patienceTimer !== null) this.deps.clock.clearTimeout(this.patienceTimer);
    this.patienceTimer = null;
    this.linkGaveUp.set(false);
    if (!wait) return;
    this.patienceTimer = this.deps.clock.setTimeout(() => {
      this.patienceTimer = null;
      this.linkGaveUp.set(true);
    }, LINK_PATIENCE_MS);
  }

  private sessionStart(): string | null {
    const s = this.state.get();
    return s.session?.started_at ?? s.selected?.session_started_at ?? null;
  }

  private report(): void {
    const s = this.state.get();
    const room = s.selected;
    const context: RoomContext | null = room
      ? {
          roomId: room.id,
          roomName: room.name?.trim() || null,
          visibility: room.visibility,
          joinCode: room.join_code?.trim() || null,
          memberNicknames: (room.members ?? []).filter((m) => m.user_id !== s.myId).map((m) => m.nickname),
          sessionStartedAt: this.sessionStart(),
        }
      : null;
    const contextText = JSON.stringify(context);
    if (contextText !== this.lastContext) {
      this.lastContext = contextText;
      this.hooks.roomContext(context);
    }
    const sharing = room !== null && isOwner(room, s.myId) && this.tunnel?.state.get().sharing === true;
    if (!sharing) this.shareStart = null;
    else this.shareStart ??= this.sessionStart() ?? new Date(this.deps.clock.now()).toISOString();
    const launch: LaunchContext | null = sharing ? { kind: "room_world", worldName: room.name?.trim() || null, startedAt: this.sessionStart() ?? this.shareStart } : null;
    const launchText = JSON.stringify(launch);
    if (launchText !== this.lastLaunch) {
      this.lastLaunch = launchText;
      this.hooks.roomLaunchContext(launch);
    }
  }

  // A room's version and loader go to the play screen once per room, loader and version.
  private applyOnce(room: Room): void {
    const version = room.game_version?.trim();
    const loader = room.loader?.trim() || "vanilla";
    if (!version || !isRoomLoader(loader)) return;
    const key = `${room.id}\n${loader}\n${version}`;
    if (this.applied.has(key)) return;
    this.applied.add(key);
    this.hooks.applyGameSettings(loader, version);
    this.hooks.notify("info", "rooms.toast.versionApplied", { version: `${loader} ${version}` });
  }

  private pageHidden(): void {
    const s = this.state.get();
    if (s.selected && !isOwner(s.selected, s.myId)) leaveOnPageHide(this.online.api, s.selected.id);
  }

  setJoinText = (joinText: string) => this.state.update({ joinText });
  setJoinPassword = (joinPassword: string) => this.state.update({ joinPassword });
  toggleJoin = () => this.state.update({ joinOpen: !this.state.get().joinOpen });
  setInviteNickname = (inviteNickname: string) => this.state.update({ inviteNickname });

  private action(busy: string, run: () => Promise<void>): Promise<void> {
    return busyAction(this.state, busy, run, (failure) => this.hooks.notifyFailure(failure));
  }

  refresh(): Promise<void> {
    return this.action("refresh", () => this.reload());
  }

  openCreate(): void {
    this.createForm.set({ open: true, name: "", visibility: "public", password: "" });
    this.createVersions.reset();
    void this.createVersions.load("vanilla", null);
  }

  closeCreate(): void {
    if (!this.state.get().busy.includes("create")) this.createForm.update({ open: false });
  }

  setVisibility(visibility: "public" | "private"): void {
    this.createForm.update(visibility === "public" ? { visibility, password: "" } : { visibility });
  }

  create(): Promise<void> {
    const form = this.createForm.get();
    const { loader, version } = this.createVersions.state.get();
    if (this.state.get().auth !== "signed-in") return Promise.resolve(this.hooks.notify("warning", "rooms.toast.signInFirst"));
    const password = form.password.trim();
    if (form.visibility === "private" && (password.length < 4 || password.length > 32)) return Promise.resolve(this.hooks.notify("warning", "rooms.toast.passwordRequired"));
    if (!version) return Promise.resolve(this.hooks.notify("warning", "rooms.toast.versionRequired"));
    return this.action("create", async () => {
      const room = await createRoom(this.online.api, {
        name: form.name,
        visibility: form.visibility,
        ...(form.visibility === "private" ? { password } : {}),
        game_version: version,
        loader,
      });
      this.hooks.notify("success", "rooms.toast.created");
      this.createForm.set({ open: false, name: "", visibility: "public", password: "" });
      this.createVersions.reset();
      await this.reload();
      if (room) this.select(room);
    });
  }

  // From a friend's room (its id) or the join form (its name or id, and password).
  join(roomId?: string): Promise<void> {
    const s = this.state.get();
    const text = roomId ?? s.joinText.trim();
    const password = roomId ? "" : s.joinPassword.trim();
    if (!text && !password) return Promise.resolve();
    return this.action(`join:${roomId ?? "form"}`, async () => {
      const room = await joinRoom(this.online.api, text || password, text && password ? password : undefined);
      this.hooks.notify("success", "rooms.toast.joined");
      this.state.update({ joinText: "", joinPassword: "", joinOpen: false });
      await this.reload();
      const listed = room ? this.state.get().own.find((r) => r.id === room.id) : undefined;
      if (room) this.select(listed ? this.merged(room, listed) : room);
    });
  }

  leave = () => this.goAway("leave", (id) => leaveRoom(this.online.api, id), "rooms.toast.left");
  close = () => this.goAway("close", (id) => closeRoom(this.online.api, id), "rooms.toast.closed");

  // Leaving or closing the open room: then back to the lists.
  private goAway(busy: string, call: (roomId: string) => Promise<void>, toastKey: string): Promise<void> {
    const room = this.state.get().selected;
    if (!room) return Promise.resolve();
    return this.action(busy, async () => {
      await call(room.id);
      this.hooks.notify("success", toastKey);
      this.back();
      await this.reload();
    });
  }

  kick(userId: string): Promise<void> {
    const room = this.state.get().selected;
    if (!room) return Promise.resolve();
    return this.action(`kick:${userId}`, async () => {
      await leaveRoom(this.online.api, room.id, userId);
      this.hooks.notify("success", "rooms.toast.kicked");
      await this.reload();
      this.roomReloads.coalesced();
    });
  }

  invite(nickname: string, fromField = false): Promise<void> {
    const room = this.state.get().selected;
    const nick = nickname.trim();
    if (!room || !nick) return Promise.resolve();
    if (nick === this.storedNickname().trim()) return Promise.resolve(this.hooks.notify("warning", "rooms.toast.cannotInviteSelf"));
    return this.action(`invite:${nick}`, async () => {
      await inviteToRoom(this.online.api, room.id, nick);
      this.hooks.notify("success", "rooms.toast.invited");
      if (fromField) this.state.update({ inviteNickname: "" });
      await this.reload();
    });
  }

  addFriend(nickname: string): Promise<void> {
    return this.action(`friend:${nickname}`, async () => {
      const { alreadyExists } = await sendFriendRequest(this.online.api, nickname);
      this.hooks.notify(alreadyExists ? "info" : "success", alreadyExists ? "friends.toast.requestExists" : "friends.toast.requestSent");
      await this.reload();
    });
  }

  saveGameMeta(): Promise<void> {
    const room = this.state.get().selected;
    const { loader, version } = this.gameVersions.state.get();
    if (!room) return Promise.resolve();
    if (!version) return Promise.resolve(this.hooks.notify("warning", "rooms.toast.versionRequired"));
    return this.action("game", async () => {
      const updated = await updateRoom(this.online.api, room.id, { game_version: version, loader });
      if (updated) this.replaceRoom(updated);
      this.hooks.notify("success", "rooms.toast.gameUpdated");
    });
  }

  reconnect(): void {
    this.links?.reconnectAll();
    if (this.linkGaveUp.get() || this.patienceTimer !== null) this.restartPatience(true);
    this.roomReloads.coalesced();
    this.hooks.notify("info", "rooms.p2pReconnectToast");
  }

  async copy(text: string, toastKey: string): Promise<void> {
    if (await this.hooks.copy(text)) this.hooks.notify("success", toastKey, undefined, { sound: false });
    else this.hooks.notifyText("error", text);
  }
}
