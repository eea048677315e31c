#include <cstring>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) return 1;  // not yet a program
    std::puts("vrklumo: o programa principal ainda não está pronto.");
    return 1;
}
