/*
 * Hands the command line to runReport and returns its exit status.
 */
#include "report/run_report.h"

int main(int argc, char** argv)
{
    return runReport(argc, argv);
}
