#include "autostart/autostart.h"

int main(int argc, char** argv)
{
    return runAutostart(argc, argv);
}
