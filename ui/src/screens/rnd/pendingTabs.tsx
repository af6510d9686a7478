// Stand-ins for the Season review, Experiments and Swatch match tabs until
// they are built; they take the frame as the real tabs will.
import type { ReactNode } from "react";
import type { RndFrame } from "./frame";

type Tab = (props: { frame: RndFrame }) => ReactNode;

const pending = (name: string) => <div className="card">{name} is not in this build yet.</div>;

export const SeasonReviewTab: Tab = () => pending("Season review");
export const ExperimentsTab: Tab = () => pending("Experiments");
export const SwatchMatchTab: Tab = () => pending("Swatch match");
