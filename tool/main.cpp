// Placeholder until the tool exists.
#include <cstdio>

int main() {
    std::puts("ruziru: not built yet");
    return 0;
}
