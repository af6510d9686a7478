// The program's version, shown in the sidebar and sent to the update check.
export const APP_VERSION: string = __APP_VERSION__;
