// The intro on the desktop.
#include <cstdio>

int main() {
  std::fputs("intro: no window display in this build yet; record a run with intro-record\n",
             stderr);
  return 1;
}
