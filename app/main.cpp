// The desktop program. The window, the web view and the set-up hook arrive with
// the desktop layer; until then it only says what it is.
#include <cstdio>

int main() {
  std::fprintf(stderr, "Loomaris: the desktop window is not built yet; use loomaris-api.\n");
  return 0;
}
