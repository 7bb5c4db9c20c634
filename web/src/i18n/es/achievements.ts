import type { Section } from "../shape";

export const achievements: Section<"achievements"> = {
  title: "Logros",
  signInFirst: "Inicia sesión en tu cuenta de la plataforma para ver los logros.",
  refresh: "Actualizar",
  empty: "Aún no hay logros.",
  locked: "Bloqueado",
  progress: "{{unlocked}} / {{total}} desbloqueados",
  unlockedAt: "Desbloqueado el {{date}}",
  items: {
    welcome: { title: "Bienvenido a bordo", description: "Crea tu cuenta de la plataforma Quarnel." },
    identity_linked: { title: "Identidad confirmada", description: "Vincula una cuenta de Minecraft de Ely.by o Microsoft." },
    first_friend: { title: "Haciendo amigos", description: "Añade tu primer amigo en Quarnel." },
    first_launch: { title: "Al mundo", description: "Inicia Minecraft desde Quarnel por primera vez." },
    ten_launches: { title: "Habitual", description: "Inicia el juego 10 veces." },
    fifty_launches: { title: "Imparable", description: "Inicia el juego 50 veces." },
    hour_played: { title: "El tiempo vuela", description: "Juega 1 hora en total." },
    ten_hours: { title: "Dedicación", description: "Juega 10 horas en total." },
    first_room: { title: "Anfitrión", description: "Crea tu primera sala." },
    first_join: { title: "Invitado", description: "Entra en la sala de otra persona." },
    room_invite: { title: "Pásate", description: "Invita a un amigo a una sala." },
    theme_submit: { title: "Estilista", description: "Envía un tema propio para el launcher." },
  },
};
