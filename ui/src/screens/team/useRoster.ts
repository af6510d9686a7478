// The roster's records as the core answers them for the acting user (bands,
// members, whether pay shows, the Project Managers' grants), the band and
// member forms, and the actions that save them.
import * as peopleApi from "../../api/people";
import { useEffect, useEffectEvent, useRef, useState } from "react";
import { attempt, readFailure, useAction, useHolds } from "../../shell/request";
import { moneyField } from "../../api/money";
import type { Band, Grant, Member } from "../../api/replies";
import { listOf } from "../../shell/seasons";
import { messageOf } from "../../shell/files";
import { useLive } from "../../shell/polling";
import { emptyMember, memberBody, type MemberForm } from "./members";

export function useRoster(actor: number | null) {
  const [bands, setBands] = useState<Band[]>([]);
  const [members, setMembers] = useState<Member[]>([]);
  const [payVisible, setPayVisible] = useState(true);
  const [grants, setGrants] = useState<Grant[]>([]);
  const [bandName, setBandName] = useState("");
  const [bandFigure, setBandFigure] = useState("");
  const [bandCurrency, setBandCurrency] = useState("BDT");
  const [form, setForm] = useState<MemberForm>(emptyMember);
  const [editing, setEditing] = useState<number | null>(null);
  const action = useAction({ failureAsStatus: true, reload: () => load() });
  const { busy, setStatus, act: run } = action;
  useHolds(action, [bandName, bandFigure, bandCurrency, form, editing]);

  // What the core shows depends on the acting user: an answer for an earlier
  // choice that arrives after a newer read began is dropped.
  const generation = useRef(0);
  const load = async () => {
    const mine = ++generation.current;
    const read = await attempt(() =>
      Promise.all([
        peopleApi.teamRoleBands(),
        peopleApi.teamMembers(actor),
        peopleApi.teamPayGrants(),
      ]),
    );
    if (mine !== generation.current) return;
    // The action says what a failure after its change means.
    if (!read.ok) throw read.failure;
    const [bandReply, memberReply, grantReply] = read.value;
    setBands(listOf(bandReply, "role_bands"));
    setMembers(listOf(memberReply, "members"));
    setPayVisible(memberReply?.pay_visible !== false);
    setGrants(listOf(grantReply, "grants"));
  };

  const live = useLive();
  const readRoster = useEffectEvent(() => {
    void load().catch((failure: unknown) =>
      setStatus(`⚠ ${readFailure({ failure, message: messageOf(failure) }, live, readRoster)}`),
    );
  });
  useEffect(() => readRoster(), [actor]);

  const addBand = () =>
    run(
      () =>
        peopleApi.createTeamRoleBand(
          {
            name: bandName.trim(),
            salary_minor: moneyField(bandFigure, "Monthly figure"),
            currency: bandCurrency || null,
          },
          actor,
        ),
      "Salary band added ✓",
      () => {
        setBandName("");
        setBandFigure("");
        setBandCurrency("BDT");
      },
    );

  const saveMember = () => {
    // Read inside the action: a figure that is no amount stops it unsent.
    const body = () => memberBody(form, payVisible, actor);
    const reset = () => {
      setForm(emptyMember);
      setEditing(null);
    };
    if (editing !== null)
      return run(() => peopleApi.updateTeamMember(editing, body()), "Roster entry saved ✓", reset);
    return run(() => peopleApi.createTeamMember(body()), "Added to the roster ✓", reset);
  };

  return {
    bands,
    members,
    payVisible,
    grants,
    bandName,
    setBandName,
    bandFigure,
    setBandFigure,
    bandCurrency,
    setBandCurrency,
    form,
    setForm,
    editing,
    setEditing,
    busy,
    action,
    run,
    addBand,
    saveMember,
  };
}

export type Roster = ReturnType<typeof useRoster>;
