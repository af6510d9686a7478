// A screen's tab bar: the current tab drawn filled, the others plain.
export function TabBar<K extends string>({
  tabs,
  current,
  onPick,
}: {
  tabs: readonly (readonly [key: K, label: string])[];
  current: K;
  onPick: (key: K) => void;
}) {
  return (
    <div className="tabs" role="tablist">
      {tabs.map(([key, label]) => (
        <button
          key={key}
          role="tab"
          aria-selected={current === key}
          className={current === key ? "btn small" : "btn small ghost"}
          onClick={() => onPick(key)}
        >
          {label}
        </button>
      ))}
    </div>
  );
}
