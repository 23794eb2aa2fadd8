// A second program that seals a password: it waits for the end of its input,
// so that two of them can be let go at the same moment, then prints the
// sealed value (or "error: " and the reason).

#include "RuntimeError.h"
#include "Secrets.h"

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    for (std::string line; std::getline(std::cin, line);) {
    }
    try {
        std::cout << ProtectSecret(QString::fromUtf8(argv[1])).toStdString() << std::endl;
        return 0;
    } catch (const RuntimeError& e) {
        std::cout << "error: " << e.Description().toStdString() << std::endl;
        return 1;
    }
}
