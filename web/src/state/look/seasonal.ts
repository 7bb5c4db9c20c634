// The autumn decoration's season: 1 October to 1 November, both days included, by local date.
export function inAutumnSeason(date: Date): boolean {
  const month = date.getMonth();
  return month === 9 || (month === 10 && date.getDate() === 1);
}
