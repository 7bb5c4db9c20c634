#include <cstdio>

int main() {
  std::fputs("[Quarnel] the window is not built yet; nothing to show\n", stderr);
  return 0;
}
