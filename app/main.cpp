#include "app/runner.h"

int main(int argc, char** argv) { return game::run_main(argc, argv); }
