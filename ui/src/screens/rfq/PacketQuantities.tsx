// The open packet's quantity grid, editable while the packet is.
import type { Dispatch, SetStateAction } from "react";
import type { GridCopy } from "./openPacket";
import { NumberBox } from "../../shell/numberBox";

interface Props {
  grid: GridCopy[];
  setGrid: Dispatch<SetStateAction<GridCopy[]>>;
  editable: boolean;
  busy: boolean;
  onSave: () => void;
}

export function PacketQuantities({ grid, setGrid, editable, busy, onSave }: Props) {
  const setCell = (index: number, key: "ratio" | "quantity", value: string) =>
    setGrid((now) => now.map((row, i) => (i === index ? { ...row, [key]: value } : row)));
  // A figure of a row: an input while editable, else the figure.
  const cell = (row: GridCopy, index: number, key: "ratio" | "quantity", word: string) => (
    <td>
      {editable ? (
        <NumberBox
          min={0}
          aria-label={`${word} of ${row.colourway_name} ${row.size_label}`}
          value={row[key]}
          onText={(typed) => setCell(index, key, typed)}
        />
      ) : (
        row[key]
      )}
    </td>
  );
  return (
    <>
      <h4>Quantities</h4>
      <table className="lab-table rfq-grid">
        <thead>
          <tr>
            <th>Colourway</th>
            <th>Size</th>
            <th>Ratio</th>
            <th>Quantity</th>
          </tr>
        </thead>
        <tbody>
          {grid.map((row, i) => (
            <tr key={`${row.colourway_id}:${row.size_label}`}>
              <td>{row.colourway_name}</td>
              <td>{row.size_label}</td>
              {cell(row, i, "ratio", "Ratio")}
              {cell(row, i, "quantity", "Quantity")}
            </tr>
          ))}
        </tbody>
      </table>
      {editable && (
        <button type="button" className="btn small" disabled={busy} onClick={() => void onSave()}>
          Save quantities
        </button>
      )}
    </>
  );
}
