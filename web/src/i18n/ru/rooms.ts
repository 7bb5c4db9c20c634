// The texts of rooms that the friends screen shows for its friends' rooms.
export const rooms = {
  ownedBy: "Хост: {{nick}}",
  players: "{{count}} / {{max}}",
  noFriendsRooms: "Друзья сейчас не ведут комнаты.",
  joinFriendRoom: "Войти",
  sessionPlaytimeLabel: "Сессия",
  sessionPlaytimeHours: "{{h}} ч {{m}} мин",
  sessionPlaytimeMinutes: "{{m}} мин {{s}} сек",
  sessionPlaytimeSeconds: "{{s}} сек",
  status: {
    open: "открыта",
    full: "заполнена",
    closed: "закрыта",
  },
  toast: {
    joined: "Вы вошли в комнату",
  },
};
