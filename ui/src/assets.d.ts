// Pictures imported by the screens resolve to their built address.
declare module "*.png" {
  const src: string;
  export default src;
}
