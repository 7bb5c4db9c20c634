import type { Section } from "../shape";

export const notifications: Section<"notifications"> = {
  title: "Notificaciones",
  signInFirst: "Inicia sesión para ver las notificaciones.",
  unread: "Sin leer: {{count}}",
  refresh: "Actualizar",
  readAll: "Marcar todo como leído",
  markRead: "Leído",
  empty: "Aún no hay notificaciones.",
  friendRequest: "Solicitud de amistad de {{nick}}",
  friendAccept: "{{nick}} aceptó tu solicitud de amistad",
  roomInvite: "{{nick}} te invitó a una sala",
  achievement: "Logro: {{title}}",
  system: "Notificación del sistema",
};
