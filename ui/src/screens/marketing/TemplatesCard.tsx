// The message templates: short texts with fill-ins, rendered into a finished
// message for any inbox.
import * as marketingApi from "../../api/marketing";
import { useState } from "react";
import { InputField, SelectField } from "../../shell/fields";
import type { Style } from "../../api/replies";
import { orElse, useHolds, useRead, type Action } from "../../shell/request";
import { BRAND_NAME_KEY, useStoredText } from "../../shell/storage";
import { listOf } from "../../shell/seasons";
import { TemplateRow } from "./TemplateRow";
import { chosenOrFirst } from "./marketingModel";

interface Props {
  screen: Action;
  styles: Style[];
  actor: number | null;
}

export function TemplatesCard({ screen, styles, actor }: Props) {
  const { act, busy } = screen;
  const templatesRead = useRead(() => orElse(() => marketingApi.messageTemplates(), null), []);
  const templates = listOf(templatesRead.data ?? null, "templates");
  const [brand, setBrand] = useStoredText(BRAND_NAME_KEY, "");
  const [styleChoice, setStyleChoice] = useState("");
  const fillInStyle = chosenOrFirst(styleChoice, styles);
  const [rendered, setRendered] = useState<Record<number, string>>({});
  const [newName, setNewName] = useState("");
  const [newText, setNewText] = useState("");
  useHolds(screen, [brand, styleChoice, newName, newText]);

  const render = (id: number) =>
    act(
      () =>
        marketingApi.renderMessageTemplate(id, {
          ...(fillInStyle === null ? {} : { style_id: fillInStyle }),
          ...(brand === "" ? {} : { brand_name: brand }),
        }),
      "",
      (reply) => setRendered((now) => ({ ...now, [id]: reply.rendered })),
    );
  const add = () =>
    act(
      () => marketingApi.createMessageTemplate({ name: newName.trim(), text: newText }, actor),
      "Template added.",
      async () => {
        setNewName("");
        setNewText("");
        await templatesRead.reload();
      },
    );

  return (
    <div className="card templates-card">
      <h3>Message templates — the communication layer</h3>
      <p className="hint">
        In a staffed brand, people ARE this layer. In a one-person brand, templates are. Fill-ins:{" "}
        {"{style} {price} {brand} {date}"} — Render hands you the finished message for WhatsApp or
        any inbox. Any other {"{placeholder}"} is left for you to fill in by hand.
      </p>
      <div className="row2">
        <InputField
          id="marketing-brand"
          label="Brand name"
          placeholder="Your brand name"
          value={brand}
          onChange={setBrand}
        />
        <SelectField
          id="marketing-fill-in-style"
          label="Style for fill-ins"
          value={fillInStyle === null ? "" : String(fillInStyle)}
          onChange={setStyleChoice}
          choices={styles.map((style) => [String(style.id), style.name])}
        />
      </div>
      {templates.map((template) => (
        <TemplateRow
          key={template.id}
          template={template}
          rendered={rendered[template.id]}
          onRender={() => void render(template.id)}
          reloadTemplates={templatesRead.reload}
          actor={actor}
          busy={busy}
          act={act}
          changed={screen.changed}
        />
      ))}
      <div className="template-new">
        <input
          aria-label="New template name"
          placeholder="New template — e.g. Courier delay apology"
          value={newName}
          onChange={(event) => setNewName(event.target.value)}
        />
        <input
          aria-label="New template text"
          placeholder="Template text with {style} {price} {brand} {date}"
          value={newText}
          onChange={(event) => setNewText(event.target.value)}
        />
        <button
          className="btn small"
          disabled={busy || newName.trim() === "" || newText.trim() === ""}
          onClick={add}
        >
          + Add template
        </button>
      </div>
    </div>
  );
}
