#include "startup.h"

int main(int argc, char** argv)
{
    return loomwright::runEditor(argc, argv);
}
