/*
 * Hands the arguments to run, which never returns.
 */
#include "program/run.h"

int main(int argc, char** argv) {
    tarvex::run(argc, argv);
}
