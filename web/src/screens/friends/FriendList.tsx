// The friends list: the add form, search and filter, and the online and offline sections.
import { DoorOpen, Search, UserMinus, UserPlus } from "lucide-react";
import { useRef, type RefObject } from "react";
import { activityLabel } from "../../api/activity";
import { useT } from "../../shell/launcher-context";
import { friendsView, type FriendRow, type FriendsFilter } from "../../state/online/friends";
import { lastSeenText } from "../../state/online/times";
import { useSelected, useStore } from "../../state/react";
import { Button } from "../../widgets/Button";
import { EmptyState } from "../../widgets/EmptyState";
import { Segmented } from "../../widgets/Segmented";
import { TextInput } from "../../widgets/TextInput";
import { NicknameLine } from "../../widgets/social/NicknameLine";
import { PersonAvatar } from "../../widgets/social/PersonAvatar";
import { useFriends } from "./friends-context";
import { PersonRowSkeleton } from "../../widgets/Skeletons";
import { ListNotice } from "../../widgets/social/ListNotice";

const FILTERS: FriendsFilter[] = ["all", "online", "offline"];
const FILTER_KEYS: Record<FriendsFilter, string> = { all: "friends.filterAll", online: "friends.filterOnline", offline: "friends.filterOffline" };

function AvatarWithDot({ row }: { row: FriendRow }) {
  return (
    <span className="relative shrink-0">
      <PersonAvatar person={row.friend} size={40} />
      <span
        className={`absolute -bottom-0.5 -right-0.5 h-3.5 w-3.5 rounded-full border-2 ${row.online ? "border-[#0b1220] bg-emerald-400" : row.known ? "border-[#0b1220] bg-white/30" : "border-white/45 bg-[#0b1220]"}`}
        data-testid={row.online ? "dot-online" : row.known ? "dot-offline" : "dot-unknown"}
      />
    </span>
  );
}

function Row({ row, language, onOpen, onRemove }: { row: FriendRow; language: string; onOpen(row: FriendRow): void; onRemove(row: FriendRow): void }) {
  const t = useT();
  const store = useFriends();
  const { busy } = useStore(store.state);
  const status = useSelected(store.now, (now) =>
    !row.known
      ? t("friends.presenceUnknown")
      : row.online
        ? activityLabel(row.presence, t)
        : row.presence?.last_seen
          ? lastSeenText(row.presence.last_seen, language, now, t)
          : t("friends.lastSeenNever"),
  );
  const room = row.room;
  return (
    <div
      role="button"
      tabIndex={0}
      data-testid="friend-row"
      onClick={() => onOpen(row)}
      onKeyDown={(e) => e.target === e.currentTarget && (e.key === "Enter" || e.key === " ") && onOpen(row)}
      className="group flex cursor-pointer items-center gap-3 rounded-xl px-3 py-2.5 transition-colors hover:bg-white/5"
    >
      <AvatarWithDot row={row} />
      <div className="min-w-0 flex-1">
        <NicknameLine nickname={row.friend.nickname} sponsor={row.friend.is_sponsor} badgeTitle={t("common.sponsor")} className="text-sm font-semibold" />
        <div className={`truncate text-xs ${row.online ? "text-emerald-200/90" : "text-white/45"}`} data-testid="friend-status">
          {status}
        </div>
        {room && (
          <div className="mt-0.5 flex items-center gap-1 text-xs text-sky-200/80">
            <DoorOpen className="h-3 w-3" />
            {t("friends.inRoom")} · {t("rooms.players", { count: room.member_count, max: room.max_players })}
          </div>
        )}
      </div>
      {room?.status === "open" && (
        <Button size="sm" variant="sky" loading={busy.includes(`join:${room.id}`)} onClick={(e) => (e.stopPropagation(), void store.join(room))}>
          {t("rooms.joinFriendRoom")}
        </Button>
      )}
      <button
        type="button"
        title={t("friends.remove")}
        aria-label={t("friends.remove")}
        className="rounded-lg p-1.5 text-white/40 opacity-0 transition-opacity hover:bg-red-500/15 hover:text-red-200 focus:opacity-100 group-hover:opacity-100"
        onClick={(e) => {
          e.stopPropagation();
          onRemove(row);
        }}
      >
        <UserMinus className="h-4 w-4" />
      </button>
    </div>
  );
}

function Section({ title, rows, language, onOpen, onRemove }: { title: string; rows: FriendRow[]; language: string; onOpen(row: FriendRow): void; onRemove(row: FriendRow): void }) {
  if (!rows.length) return null;
  return (
    <section className="flex flex-col gap-0.5">
      <h3 className="ui-section px-3 pb-1 pt-2">
        {title} · {rows.length}
      </h3>
      {rows.map((row) => (
        <Row key={row.friend.user_id} row={row} language={language} onOpen={onOpen} onRemove={onRemove} />
      ))}
    </section>
  );
}

function HowTo({ focusAdd }: { focusAdd(): void }) {
  const t = useT();
  return (
    <div className="flex flex-col gap-4">
      <EmptyState
        compact
        icon={<UserPlus className="h-6 w-6 text-white/60" />}
        title={t("friends.emptyTitle")}
        description={t("friends.emptyBody")}
        action={
          <Button size="sm" variant="primary" onClick={focusAdd}>
            {t("friends.emptyFocusAdd")}
          </Button>
        }
      />
      <ol className="grid grid-cols-2 gap-2">
        {[1, 2, 3, 4].map((n) => (
          <li key={n} className="glass-inset flex items-start gap-2.5 p-3 text-xs text-white/70">
            <span className="accent-bg flex h-5 w-5 shrink-0 items-center justify-center rounded-full text-[11px] font-bold text-white">{n}</span>
            {t(`friends.howToStep${n}`)}
          </li>
        ))}
      </ol>
    </div>
  );
}

export function AddFriend({ inputRef }: { inputRef: RefObject<HTMLInputElement | null> }) {
  const t = useT();
  const store = useFriends();
  const { nickname, busy } = useStore(store.state);
  return (
    <div className="flex gap-2">
      <div className="flex-1">
        <TextInput
          ref={inputRef}
          value={nickname}
          placeholder={t("friends.friendNicknamePlaceholder")}
          onChange={(e) => store.setNickname(e.target.value)}
          onKeyDown={(e) => e.key === "Enter" && void store.add()}
          data-testid="friend-nickname"
        />
      </div>
      <Button variant="primary" disabled={!nickname.trim()} loading={busy.includes("add")} onClick={() => void store.add()} data-testid="friend-add">
        <UserPlus className="h-4 w-4" />
        {t("friends.add")}
      </Button>
    </div>
  );
}

export function FriendList({ language, onOpen, onRemove }: { language: string; onOpen(row: FriendRow): void; onRemove(row: FriendRow): void }) {
  const t = useT();
  const store = useFriends();
  const s = useStore(store.state);
  const view = friendsView(s);
  const input = useRef<HTMLInputElement>(null);
  const noFriends = s.friends.length === 0;
  return (
    <div className="glass-panel flex min-h-0 flex-col gap-3 p-4">
      <AddFriend inputRef={input} />
      <div className="flex items-center gap-2">
        <div className="relative flex-1">
          <Search className="pointer-events-none absolute left-3 top-1/2 h-4 w-4 -translate-y-1/2 text-white/40" />
          <TextInput value={s.search} placeholder={t("friends.searchPlaceholder")} onChange={(e) => store.setSearch(e.target.value)} className="pl-9" data-testid="friend-search" />
        </div>
        <Segmented
          options={FILTERS}
          value={s.filter}
          onChange={(f) => store.setFilter(f)}
          label={(f) => (
            <>
              {t(FILTER_KEYS[f])} <span className="tabular-nums opacity-70">{view.counts[f]}</span>
            </>
          )}
          testId={(f) => `friend-filter-${f}`}
        />
      </div>
      <ListNotice waiting={s.waiting} failure={s.failure} shownLastKnown={!noFriends} onStop={() => store.stopLoading()} onRetry={() => void store.reload()} />
      <div className="-mx-1 min-h-0 flex-1 overflow-y-auto" data-testid="friend-list">
        {s.loading && noFriends ? (
          <div aria-busy className="flex flex-col gap-2 px-1">
            {[0, 1, 2].map((i) => (
              <PersonRowSkeleton key={i} />
            ))}
          </div>
        ) : noFriends ? (
          // A list that did not load is not an empty one: the notice above says so.
          s.failure ? null : <HowTo focusAdd={() => input.current?.focus()} />
        ) : view.rows.length === 0 ? (
          <div className="py-10 text-center text-sm text-white/50">{t("friends.noSearchResults")}</div>
        ) : (
          <>
            <Section title={t("friends.onlineSection")} rows={view.online} language={language} onOpen={onOpen} onRemove={onRemove} />
            <Section title={t("friends.offlineSection")} rows={view.offline} language={language} onOpen={onOpen} onRemove={onRemove} />
            <Section title={t("friends.unknownSection")} rows={view.unknown} language={language} onOpen={onOpen} onRemove={onRemove} />
          </>
        )}
      </div>
    </div>
  );
}
