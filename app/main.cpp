#include "app/MainApplication.h"

int main(int argc, char* argv[]) {
    MainApplication application(700, 700, "Mon Application SDL/OpenGL", argc, argv);
    return 0;
}
