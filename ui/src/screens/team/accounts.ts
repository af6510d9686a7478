// The account rules the screen applies before the core decides: the role
// names and the acting user it picks.
import { settleActor } from "../../shell/actorChoice";
import type { UserRecord } from "../../api/replies";

// The ten roles in the order every role list shows them. The core checks a
// sent role against the same list; no route of it answers the list itself.
export const roles = [
  "CEO",
  "Project Manager",
  "Designer",
  "Pattern Master",
  "Merchandiser",
  "Marketer",
  "Warehouse Manager",
  "Accountant",
  "Showroom Staff",
  "Viewer",
];

// Keep the actor while it names an enabled user, else the CEO, else the first enabled user.
export function chooseActor(users: UserRecord[], current: number | null): number | null {
  return settleActor(current, users);
}
