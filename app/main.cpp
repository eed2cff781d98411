#include "app/MainApplication.h"

#include <cstdio>

int main(int argc, char* argv[]) {
    // Each console line leaves as it is printed, whatever standard output is:
    // a pipe, a file or the journal would otherwise hold the key echoes until
    // exit, and lose them all if the program is killed.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    MainApplication application(700, 700, "Mon Application SDL/OpenGL", argc, argv);
    return 0;
}
