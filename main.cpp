/*
 * Hands the arguments to the shell and returns its result as the exit status.
 */
#include "shell/startup.h"

int main(int argc, char** argv)
{
    return shell::runEditor(argc, argv);
}
