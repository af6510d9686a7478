// One message template: its name and text editors, its render and the
// rendered message ready to copy.
import * as marketingApi from "../../api/marketing";
import type { MessageTemplate } from "../../api/marketing";
import { useState } from "react";
import { useHolds, type Act } from "../../shell/request";

interface Props {
  template: MessageTemplate;
  rendered: string | undefined;
  onRender: () => void;
  reloadTemplates: () => Promise<void>;
  actor: number | null;
  busy: boolean;
  act: Act;
  // The row's fields changed (see useHolds).
  changed: () => void;
}

export function TemplateRow({
  template,
  rendered,
  onRender,
  reloadTemplates,
  actor,
  busy,
  act,
  changed,
}: Props) {
  // Filled from the template when the row is first shown.
  const [name, setName] = useState(template.name);
  const [text, setText] = useState(template.text);
  useHolds({ changed }, [name, text]);

  const save = () =>
    act(
      () => marketingApi.updateMessageTemplate(template.id, { name, text }, actor),
      "",
      reloadTemplates,
    );
  const remove = () =>
    act(() => marketingApi.deleteMessageTemplate(template.id, actor), "", reloadTemplates);
  const copy = () => {
    if (rendered !== undefined) void navigator.clipboard?.writeText(rendered).catch(() => {});
  };

  return (
    <div className="template-row" data-template={template.id}>
      <div className="template-controls">
        <input
          aria-label="Template name"
          value={name}
          onChange={(event) => setName(event.target.value)}
        />
        <button className="btn small" disabled={busy} onClick={save}>
          Save
        </button>
        <button className="btn small olive" disabled={busy} onClick={onRender}>
          Render ready message
        </button>
        <button
          className="btn small ghost"
          disabled={busy || rendered === undefined}
          onClick={copy}
        >
          Copy
        </button>
        <button className="btn small ghost danger-text" disabled={busy} onClick={remove}>
          Remove
        </button>
      </div>
      <textarea
        rows={2}
        aria-label={template.name}
        value={text}
        onChange={(event) => setText(event.target.value)}
      />
      {rendered !== undefined && <div className="rendered-message">{rendered}</div>}
    </div>
  );
}
