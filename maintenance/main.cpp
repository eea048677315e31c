#include <cstdio>

int main() {
    std::puts("lumobd: o programa de manutenção ainda não está pronto.");
    return 1;
}
