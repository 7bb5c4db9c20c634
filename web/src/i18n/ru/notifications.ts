export const notifications = {
  title: "Уведомления",
  signInFirst: "Войдите, чтобы видеть уведомления.",
  unread: "Непрочитанных: {{count}}",
  refresh: "Обновить",
  readAll: "Прочитать все",
  markRead: "Прочитано",
  empty: "Уведомлений пока нет.",
  friendRequest: "Заявка в друзья от {{nick}}",
  friendAccept: "{{nick}} принял заявку в друзья",
  roomInvite: "{{nick}} пригласил вас в комнату",
  achievement: "Достижение: {{title}}",
  system: "Системное уведомление",
};
