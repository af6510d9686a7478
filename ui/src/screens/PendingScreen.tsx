// A screen of the catalogue that this build does not carry yet.
export function PendingScreen({ name }: { name: string }) {
  return (
    <div>
      <div className="page-head">
        <h2>{name}</h2>
        <p>This screen is not in this build yet.</p>
      </div>
    </div>
  );
}
