/*
 * Hands the arguments to runMonitor and exits with its status.
 */
#include "monitor/monitor.h"

int main(int argc, char** argv)
{
    return runMonitor(argc, argv);
}
