#include "startup.h"

int main(int argc, char** argv) { return tallywise::runApp(argc, argv); }
