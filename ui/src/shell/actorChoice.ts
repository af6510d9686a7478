// Which user acts when nobody is signed in: the one chosen while it names an
// enabled user, else the CEO, else the first enabled user.
export function settleActor(
  stored: number | null,
  users: { id: number; is_ceo?: boolean; disabled?: boolean }[],
): number | null {
  const live = users.filter((user) => !user.disabled);
  if (stored !== null && live.some((user) => user.id === stored)) return stored;
  return (live.find((user) => user.is_ceo) ?? live[0])?.id ?? null;
}
