// The size guide: graded measurement templates, edited as new versions.
import { useAsk } from "../../shell/ConfirmDialog";
import { unsavedEditsQuestion } from "../../shell/confirmations";
import { useLeaveGuard } from "../../shell/leaveGuard";
import { useAction, useHolds } from "../../shell/request";
import { ActionLines } from "../../shell/screenAction";
import { useActingUser, usePermissions, useUsers, WorkspaceActingPanel } from "../../shell/acting";
import { ChartEditorCard } from "./ChartEditorCard";
import { ChartListCard } from "./ChartListCard";
import { NewChartCard } from "./NewChartCard";
import { chartAccess, draftEdited, editProbe } from "./sizeChartsModel";
import { useChartActions } from "./useChartActions";
import { useSizeCharts } from "./useSizeCharts";

export function SizeChartsScreen() {
  const [users] = useUsers();
  const [actor, setActor] = useActingUser();
  const action = useAction();
  const { busy, setError, setStatus: setNotice, run } = action;
  const charts = useSizeCharts(setError);
  const { chart, draft, setDraft } = charts;
  const [dialog, ask] = useAsk();
  // Leaving the screen, opening another chart or a new one drops the draft's
  // unsaved cells: asked first.
  const mayDropDraft = async () =>
    !draftEdited(chart, draft) || ask(unsavedEditsQuestion([`the chart “${chart?.name ?? ""}”`]));
  useLeaveGuard(mayDropDraft);
  const actions = useChartActions({
    charts,
    actor,
    busy,
    run,
    setError,
    setNotice,
    mayDropDraft,
  });
  const { newName, newUnit, newSizes, newGuide } = actions;
  useHolds(action, [charts.selected, draft, newName, newUnit, newSizes, newGuide]);
  const choose = async (id: number) => {
    if (id !== charts.selected && (await mayDropDraft())) charts.setSelected(id);
  };

  const actingUser = users.find((user) => user.id === actor) ?? null;
  const access = chartAccess(actingUser, usePermissions(actor, editProbe));
  const mayEdit = access === "edit";

  const actingName = actingUser?.username ?? "";
  const actingRole = actingUser?.role ?? "";

  return (
    <div>
      {dialog}
      <div className="page-head">
        <h2>Size Charts</h2>
        <p>
          Your size guide: the graded measurement templates tech packs copy their points of measure
          from. Every chart keeps the name of the guide it came from — the LX guide is the primary
          reference, and other guides fill its gaps. Edits save as a new chart version; packs
          already made keep the version they copied.
        </p>
      </div>
      <WorkspaceActingPanel users={users} actor={actor} onChoose={setActor} />
      {access === "view" && (
        <div className="banner">
          You are viewing as {actingName} ({actingRole}). The size guide is kept by the CEO and the
          Project Manager — the {actingRole} can view every chart but not change it, and the core
          refuses chart writes from this role on every route.
        </div>
      )}
      <ActionLines action={action} status="banner" />

      <ChartListCard charts={charts} onChoose={(id) => void choose(id)} />

      {chart && draft && (
        <ChartEditorCard
          chart={chart}
          draft={draft}
          setDraft={setDraft}
          access={access}
          actingRole={actingRole}
          busy={busy}
          actions={actions}
        />
      )}

      {mayEdit && <NewChartCard actions={actions} busy={busy} />}
    </div>
  );
}
